// Groups from generators: checking of generator lists, closure, the standard
// operator order, and the group constructors from generator lists and texts.
//
// All working tables are local to a call and grow with the group. Membership
// of an operator in a list is looked up in a hash index over the exact
// (reduced) matrix elements and the time reversal, which finds the same
// operator as a linear search with Equal_Symm_Oper from the start of the
// list would.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_format.h"
#include "symmetry/vtlo_gspacegroups.h"

namespace vtlo {

namespace {

// The generator and operator texts here are trimmed of trailing NULs as well
// as blanks: a text taken from a C buffer keeps the NULs that pad it.
constexpr std::string_view Blank_Nul{" \0", 2};

// ---------------------------------------------------------------------------
// Hash index of operators by value.
// ---------------------------------------------------------------------------

class Op_Index {
public:
    Op_Index() = default;
    // The index of a list's operators (the keys are kept in the index).
    explicit Op_Index(const std::vector<SYMM_OPER_TYPE>&) {}
    // Index of the first operator inserted with the value of op, 0 if none.
    int32_t find(const SYMM_OPER_TYPE& op) {
        key_of(op, probe_);
        const uint64_t h = hash(probe_);
        if (slots_.empty()) return 0;
        for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
            const int32_t k = slots_[s];
            if (k == 0) return 0;
            if (hashes_[k - 1] == h && same(k, probe_)) return k;
        }
    }
    // Every index inserted with the value of op, in order of insertion.
    template <class F>
    void for_each_equal(const SYMM_OPER_TYPE& op, F f) {
        for (int32_t k = find(op); k != 0; k = next_[k - 1]) f(ids_[k - 1]);
    }
    // Adds op under the given index (values already present get chained).
    void insert(const SYMM_OPER_TYPE& op, int32_t id) {
        key_of(op, probe_);
        const uint64_t h = hash(probe_);
        if (2 * (count_ + 1) > slots_.size()) grow();
        std::size_t s = h & mask_;
        for (;; s = (s + 1) & mask_) {
            const int32_t k = slots_[s];
            if (k == 0) break;
            if (hashes_[k - 1] == h && same(k, probe_)) {
                // chain at the end, keeping the order of insertion
                int32_t last = k;
                while (next_[last - 1] != 0) last = next_[last - 1];
                push(h, id, false);
                next_[last - 1] = static_cast<int32_t>(count_);
                return;
            }
        }
        push(h, id, true);
        slots_[s] = static_cast<int32_t>(count_);
    }
    // Room for n operators of dimension d without growing.
    void reserve(std::size_t n, int d) {
        const std::size_t w = 3 + 2 * static_cast<std::size_t>(std::max(d, 0)) * static_cast<std::size_t>(std::max(d, 0));
        keys_.reserve(n * w);
        hashes_.reserve(n);
        next_.reserve(n);
        ids_.reserve(n);
        head_.reserve(n);
        std::size_t slots = 64;
        while (slots < 2 * n + 2) slots *= 2;
        if (slots > slots_.size()) {
            slots_.assign(slots, 0);
            mask_ = slots - 1;
            for (std::size_t k = 1; k <= count_; ++k) {
                if (!head_[k - 1]) continue;
                std::size_t s = hashes_[k - 1] & mask_;
                while (slots_[s] != 0) s = (s + 1) & mask_;
                slots_[s] = static_cast<int32_t>(k);
            }
        }
    }
    void clear() {
        slots_.clear();
        keys_.clear();
        hashes_.clear();
        next_.clear();
        ids_.clear();
        head_.clear();
        count_ = 0;
        width_ = 0;
    }

private:
    std::vector<int32_t> slots_;   // entry number + 1 (0 empty)
    std::vector<int64_t> keys_;    // width_ values per entry
    std::vector<uint64_t> hashes_;
    std::vector<int32_t> next_;    // next entry with the same value (0 none)
    std::vector<int32_t> ids_;
    std::vector<char> head_;
    std::vector<int64_t> probe_;
    std::size_t count_ = 0;
    std::size_t mask_ = 0;
    std::size_t width_ = 0;

    static void reduced(const RATIONAL& r, int64_t& n, int64_t& d) {
        n = r.numerator;
        d = r.denominator;
        if (d == 0) {
            n = n == 0 ? 0 : 1;  // every n/0 compares equal to every other
            return;
        }
        if (d == 1) return;
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const int64_t g = std::gcd(n < 0 ? -n : n, d);
        if (g > 1) {
            n /= g;
            d /= g;
        }
    }
    static void key_of(const SYMM_OPER_TYPE& op, std::vector<int64_t>& key) {
        const int r = op.mat.rows(), c = op.mat.cols();
        key.resize(3 + 2 * static_cast<std::size_t>(r) * c);
        key[0] = op.time_inv;
        key[1] = r;
        key[2] = c;
        const RATIONAL* e = op.mat.data();
        for (int k = 0; k < r * c; ++k) reduced(e[k], key[3 + 2 * k], key[4 + 2 * k]);
    }
    static uint64_t hash(const std::vector<int64_t>& key) {
        uint64_t h = 1469598103934665603ull;
        for (int64_t v : key) {
            h = (h ^ static_cast<uint64_t>(v)) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        }
        return h;
    }
    bool same(int32_t k, const std::vector<int64_t>& key) const {
        const std::size_t w = key.size();
        if (w != width_) return false;
        return std::equal(key.begin(), key.end(), keys_.begin() + static_cast<std::ptrdiff_t>((k - 1) * w));
    }
    void push(uint64_t h, int32_t id, bool head) {
        if (count_ == 0) width_ = probe_.size();
        keys_.insert(keys_.end(), probe_.begin(), probe_.end());
        if (probe_.size() != width_) {
            // operators of another shape never compare equal; keep the layout
            // by padding or cutting to the first width
            keys_.resize(keys_.size() - probe_.size() + width_, INT64_MIN);
        }
        hashes_.push_back(h);
        next_.push_back(0);
        ids_.push_back(id);
        head_.push_back(head ? 1 : 0);
        ++count_;
    }
    void grow() {
        const std::size_t n = std::max<std::size_t>(64, slots_.size() * 2);
        slots_.assign(n, 0);
        mask_ = n - 1;
        for (std::size_t k = 1; k <= count_; ++k) {
            if (!head_[k - 1]) continue;  // only the heads of the chains occupy slots
            std::size_t s = hashes_[k - 1] & mask_;
            while (slots_[s] != 0) s = (s + 1) & mask_;
            slots_[s] = static_cast<int32_t>(k);
        }
    }
};

// Order of the group generated by ops(1..n) (ops(1) the identity), or 0 when
// it has more than cap operators. Generators already in the group found so
// far are not used, so a full list of operators costs about order x log(order)
// products. Index: the operators' index by value (find, insert); mul(a, b,
// product): false when the product cannot be formed (the fast operators of
// Plain_Ops only; the order is then not known, -1). The operators found are
// left in h, in the order found, and in index (an index over h); h is empty
// on entry.
template <class Op, class Index, class Mul>
int32_t orbit_closure(const std::vector<Op>& ops, int32_t n, int32_t cap, Mul mul, std::vector<Op>& h, Index& index) {
    h.push_back(ops[0]);
    index.insert(ops[0], 1);
    std::vector<const Op*> gens;
    bool failed = false;
    auto add = [&](const Op& a, const Op& b) {
        Op p;
        if (!mul(a, b, p)) {
            failed = true;
            return false;
        }
        if (index.find(p) != 0) return true;
        if (static_cast<int32_t>(h.size()) >= cap) return false;
        h.push_back(std::move(p));
        index.insert(h.back(), static_cast<int32_t>(h.size()));
        return true;
    };
    for (int32_t k = 2; k <= n; ++k) {
        const Op& g = ops[static_cast<std::size_t>(k - 1)];
        if (index.find(g) != 0) continue;
        gens.push_back(&g);
        // h is closed under the earlier generators; the old elements times g,
        // then every new element times every generator
        const std::size_t old = h.size();
        for (std::size_t i = 0; i < old; ++i)
            if (!add(h[i], g)) return failed ? -1 : 0;
        for (std::size_t i = old; i < h.size(); ++i)
            for (const Op* q : gens)
                if (!add(h[i], *q)) return failed ? -1 : 0;
    }
    return static_cast<int32_t>(h.size());
}

// The order alone.
template <class Op, class Index, class Mul>
int32_t group_order_of(const std::vector<Op>& ops, int32_t n, int32_t cap, Mul mul) {
    std::vector<Op> h;
    Index index(h);
    return orbit_closure(ops, n, cap, mul, h, index);
}

// ---------------------------------------------------------------------------
// Operators of the usual form in integers.
// ---------------------------------------------------------------------------

// An operator of dimension 4 with an integral rotation and last row
// (0, 0, 0, 1), its translation as numerators over a denominator common to
// the list: what a closure of such operators needs, in plain integers. Their
// products are those of Multiply_Symm_Oper (the rotation's integral
// product, the translation reduced into [0, 1), the time reversals and the
// determinants multiplied), and two of them are equal exactly when the
// operators they stand for are.
struct Plain_Op {
    std::array<int32_t, 9> r{};  // rotation, by rows
    std::array<int32_t, 3> t{};  // translation times the common denominator
    int32_t time_inv = 1;
    int32_t dt = 1;
};

// Entries beyond these bounds are left to the rational closure: a product
// of such operators always fits 64 bits.
constexpr int64_t Plain_Rotation_Bound = int64_t{1} << 20;
constexpr int64_t Plain_Denominator_Bound = int64_t{1} << 24;
constexpr int64_t Plain_Translation_Bound = int64_t{1} << 30;

class Plain_Ops {
public:
    // False when an operator is not of the usual form, or an entry is beyond
    // the bounds; the list then goes to the rational closure.
    bool Take(const std::vector<SYMM_OPER_TYPE>& ops, std::size_t n) {
        denom_ = 1;
        for (std::size_t k = 0; k < n; ++k) {
            const Rational_Matrix& m = ops[k].mat;
            if (m.rows() != 4 || m.cols() != 4) return false;
            for (int j = 1; j <= 3; ++j)
                if (m(4, j).numerator != 0 || m(4, j).denominator != 1) return false;
            if (m(4, 4).numerator != 1 || m(4, 4).denominator != 1) return false;
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j) {
                    const RATIONAL& e = m(i, j);
                    if (e.denominator != 1 || e.numerator > Plain_Rotation_Bound || e.numerator < -Plain_Rotation_Bound)
                        return false;
                }
                const RATIONAL& t = m(i, 4);
                if (t.denominator == 0 || t.denominator == INT64_MIN) return false;
                const int64_t q = t.denominator < 0 ? -t.denominator : t.denominator;
                const int64_t l = denom_ / std::gcd(denom_, q) * q;
                if (l > Plain_Denominator_Bound) return false;
                denom_ = l;
            }
        }
        ops_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const SYMM_OPER_TYPE& o = ops[k];
            Plain_Op& p = ops_[k];
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j)
                    p.r[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = static_cast<int32_t>(o.mat(i, j).numerator);
                const RATIONAL& t = o.mat(i, 4);
                const int64_t sign = t.denominator < 0 ? -1 : 1;
                const int64_t q = sign * t.denominator;
                // the numerator over denom_; beyond the bound the rational closure
                int64_t v;
                if (__builtin_mul_overflow(sign * t.numerator, denom_ / q, &v) || v > Plain_Translation_Bound ||
                    v < -Plain_Translation_Bound)
                    return false;
                p.t[static_cast<std::size_t>(i - 1)] = static_cast<int32_t>(v);
            }
            p.time_inv = o.time_inv;
            p.dt = o.dt;
        }
        return true;
    }
    std::vector<Plain_Op>& Ops() { return ops_; }

    // The product a b as Multiply_Symm_Oper forms it; false when an entry
    // leaves the bounds.
    bool Multiply(const Plain_Op& a, const Plain_Op& b, Plain_Op& c) const {
        for (int i = 0; i < 3; ++i) {
            const int64_t a0 = a.r[static_cast<std::size_t>(3 * i)], a1 = a.r[static_cast<std::size_t>(3 * i + 1)],
                          a2 = a.r[static_cast<std::size_t>(3 * i + 2)];
            for (int j = 0; j < 3; ++j) {
                const int64_t v = a0 * b.r[static_cast<std::size_t>(j)] + a1 * b.r[static_cast<std::size_t>(3 + j)] +
                                  a2 * b.r[static_cast<std::size_t>(6 + j)];
                if (v > Plain_Rotation_Bound || v < -Plain_Rotation_Bound) return false;
                c.r[static_cast<std::size_t>(3 * i + j)] = static_cast<int32_t>(v);
            }
            int64_t t = a.t[static_cast<std::size_t>(i)] + a0 * b.t[0] + a1 * b.t[1] + a2 * b.t[2];
            // into [0, denom_): a step or none for the usual sums, a division otherwise
            if (t >= denom_) {
                t -= denom_;
                if (t >= denom_) t %= denom_;
            } else if (t < 0) {
                t += denom_;
                if (t < 0) {
                    t %= denom_;
                    if (t < 0) t += denom_;
                }
            }
            c.t[static_cast<std::size_t>(i)] = static_cast<int32_t>(t);
        }
        c.time_inv = a.time_inv * b.time_inv;
        if (__builtin_mul_overflow(a.dt, b.dt, &c.dt)) c.dt = 0;
        return true;
    }

    // The operator p stands for, as Multiply_Symm_Oper writes a product.
    SYMM_OPER_TYPE Operator(const Plain_Op& p) const {
        SYMM_OPER_TYPE o;
        Write(p, o);
        return o;
    }
    void Write(const Plain_Op& p, SYMM_OPER_TYPE& o) const {
        o.mat.resize(4, 4);
        RATIONAL* m = o.mat.data();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[4 * i + j] = RATIONAL{p.r[static_cast<std::size_t>(3 * i + j)], 1};
            m[4 * i + 3] = Translation(p, i);
        }
        m[15] = RATIONAL{1, 1};
        o.time_inv = p.time_inv;
        o.dt = p.dt;
    }
    // Translation component i (0-based) of p, reduced.
    RATIONAL Translation(const Plain_Op& p, int i) const {
        const int64_t t = p.t[static_cast<std::size_t>(i)];
        const int64_t g = static_cast<int64_t>(
            rational_detail::Gcd_Small(static_cast<uint64_t>(t < 0 ? -t : t), static_cast<uint64_t>(denom_)));
        return RATIONAL{t / g, denom_ / g};
    }
    // What translation_size gives for the operator p stands for: the sum of
    // the components' absolute values, reduced, in single precision.
    float Translation_Size(const Plain_Op& p) const {
        int64_t sum = 0;
        for (int32_t t : p.t) sum += t < 0 ? -static_cast<int64_t>(t) : t;
        const int64_t g = static_cast<int64_t>(rational_detail::Gcd_Small(static_cast<uint64_t>(sum), static_cast<uint64_t>(denom_)));
        return Rational_To_Real(RATIONAL{sum / g, denom_ / g});
    }
    // The rotation part is s times the identity.
    static bool Rotation_Is(const Plain_Op& p, int32_t s) {
        return p.r[0] == s && p.r[1] == 0 && p.r[2] == 0 && p.r[3] == 0 && p.r[4] == s && p.r[5] == 0 && p.r[6] == 0 &&
               p.r[7] == 0 && p.r[8] == s;
    }

    // The index of the operators of a list by value: the first index (1-based
    // position in the list) inserted with it. An operator is inserted under
    // its position, once it is in the list or just before it is appended.
    class Index {
    public:
        explicit Index(const std::vector<Plain_Op>& list) : list_(list) {}
        int32_t find(const Plain_Op& op) const {
            if (slots_.empty()) return 0;
            const uint64_t h = hash(op);
            const uint32_t tag = static_cast<uint32_t>(h >> 32);
            for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
                const Slot& e = slots_[s];
                if (e.id == 0) return 0;
                if (e.tag == tag && same(list_[static_cast<std::size_t>(e.id - 1)], op)) return e.id;
            }
        }
        void insert(const Plain_Op& op, int32_t id) {
            if (2 * (count_ + 1) > slots_.size()) grow();
            const uint64_t h = hash(op);
            const uint32_t tag = static_cast<uint32_t>(h >> 32);
            for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
                Slot& e = slots_[s];
                if (e.id == 0) {
                    e = Slot{tag, id, static_cast<uint32_t>(h)};
                    ++count_;
                    return;
                }
                // the first one stays
                if (e.tag == tag && same(list_[static_cast<std::size_t>(e.id - 1)], op)) return;
            }
        }

    private:
        struct Slot {
            uint32_t tag = 0;  // high half of the hash
            int32_t id = 0;
            uint32_t low = 0;  // low half, for the growth
        };
        static bool same(const Plain_Op& a, const Plain_Op& b) {
            return a.time_inv == b.time_inv && std::memcmp(a.r.data(), b.r.data(), sizeof a.r) == 0 &&
                   std::memcmp(a.t.data(), b.t.data(), sizeof a.t) == 0;
        }
        // The rotation and translation read as six 64-bit words, mixed.
        static_assert(sizeof(Plain_Op::r) + sizeof(Plain_Op::t) == 6 * sizeof(uint64_t));
        static uint64_t hash(const Plain_Op& op) {
            uint64_t w[6];
            std::memcpy(w, op.r.data(), sizeof op.r);
            std::memcpy(reinterpret_cast<char*>(w) + sizeof op.r, op.t.data(), sizeof op.t);
            uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(op.time_inv)) * 0x9e3779b97f4a7c15ull;
            for (uint64_t v : w) {
                h = (h ^ v) * 0xbf58476d1ce4e5b9ull;
                h ^= h >> 31;
            }
            return h;
        }
        void grow() {
            std::vector<Slot> old(std::max<std::size_t>(32, slots_.size() * 2));
            old.swap(slots_);
            mask_ = slots_.size() - 1;
            for (const Slot& e : old) {
                if (e.id == 0) continue;
                std::size_t s = e.low & mask_;
                while (slots_[s].id != 0) s = (s + 1) & mask_;
                slots_[s] = e;
            }
        }
        const std::vector<Plain_Op>& list_;
        std::vector<Slot> slots_;
        std::size_t count_ = 0;
        std::size_t mask_ = 0;
    };

private:
    int64_t denom_ = 1;
    std::vector<Plain_Op> ops_;
};

// ---------------------------------------------------------------------------
// Pieces of the operators.
// ---------------------------------------------------------------------------

// Rotation part (rows and columns 1..d-1) of op equal to s times the
// identity, compared by value.
bool rotation_is(const SYMM_OPER_TYPE& op, const Rational_Matrix& s_identity) {
    const int n = op.mat.rows() - 1;
    if (n < 1 || s_identity.rows() != n) return false;
    return Rational_Equal_Matrix(op.mat.view().block(1, 1, n, n), s_identity);
}

Rational_Matrix scaled_identity(int n, int64_t s) {
    Rational_Matrix m(n, n);
    for (int i = 1; i <= n; ++i) m(i, i) = RATIONAL{s, 1};
    return m;
}

// Sum of the absolute values of the translation components (Rational_Abs,
// added in turn from 0/1), single precision.
float translation_size(const SYMM_OPER_TYPE& op) {
    const int d = op.mat.rows();
    RATIONAL sum{0, 1};
    for (int k = 1; k <= d - 1; ++k) sum = Rational_Add(sum, Rational_Abs(op.mat(k, d)));
    return Rational_To_Real(sum);
}

void set_half_translation(const SYMM_OPER_TYPE& op, std::vector<RATIONAL>& v) {
    const int d = op.mat.rows();
    const RATIONAL half{1, 2};
    for (int k = 1; k <= static_cast<int>(v.size()) && k <= d - 1; ++k)
        v[static_cast<std::size_t>(k - 1)] = Rational_Multiply(half, op.mat(k, d));
}

void set_column(Rational_Matrix& m, int col, const SYMM_OPER_TYPE& op) {
    const int d = op.mat.rows();
    for (int k = 1; k <= d - 1 && k <= m.rows(); ++k) m(k, col) = op.mat(k, d);
}

// Words of a text split at blanks and ";" with the library's word splitter;
// the word table has room for every word the text can hold.
bool split_words(std::string_view text, std::vector<std::string>& words) {
    std::vector<std::string> dire(text.size() / 2 + 2);
    int32_t ic = 0;
    Get_Words(text, dire, ic, ';');
    ic = std::clamp<int32_t>(ic, 0, static_cast<int32_t>(dire.size()));
    words.assign(dire.begin(), dire.begin() + ic);
    return Lib_Error.ierr == 0;
}

// The parenthesised form rewritten: each word "(op)" or "(op)'" becomes
// "op,+1;" or "op,-1;"; the final ";" is dropped.
std::string rewrite_parenthesised(const std::vector<std::string>& words) {
    std::string result;
    for (const std::string& w : words) {
        const std::size_t close = w.find(')');
        const std::size_t j = close == std::string::npos ? 0 : close + 1;  // 1-based
        std::string optext;
        if (j >= 3) optext = std::string(Trim_Both(std::string_view(w).substr(1, j - 2)));
        optext += w.find('\'') != std::string::npos ? ",-1;" : ",+1;";
        result = std::string(Trim_Right(result, Blank_Nul)) + optext;
    }
    const std::size_t last = result.find_last_not_of(' ');
    if (last != std::string::npos && result[last] == ';') result[last] = ' ';
    return std::string(Trim_Right(result, Blank_Nul));
}

int32_t count_commas(std::string_view s) {
    std::vector<int32_t> pos;
    int32_t n = 0;
    Get_Separator_Pos(s, ',', pos, n);
    return n;
}

const char* const Overflow_Text = "@SPACEG: overflow of the 64-bit rational range";

}  // namespace

// ===========================================================================
// Check_Gener
// ===========================================================================

namespace {

// Check_Gener; parsed (when given) gets the accepted generators' operators
// as Get_Mat_From_Symb reads them.
void check_generators(std::span<const std::string> gen_list, std::vector<std::string>& gen,
                      std::vector<SYMM_OPER_TYPE>* parsed) {
    gen.clear();
    if (parsed) parsed->clear();
    Clear_Error();
    const std::size_t n = gen_list.size();
    std::vector<std::string> symb(n);
    for (std::size_t i = 0; i < n; ++i) symb[i] = std::string(Trim_Right(gen_list[i], Blank_Nul));
    std::vector<char> repeated(n, 0);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (repeated[i]) continue;
        for (std::size_t j = i + 1; j < n; ++j)
            if (!repeated[j] && symb[j] == symb[i]) repeated[j] = 1;
    }

    int32_t d = 0;
    bool first = true;
    // The accepted generators, looked up by value: the first few by a scan,
    // the others in an index.
    constexpr std::size_t Scan_Limit = 8;
    std::vector<SYMM_OPER_TYPE> store;
    store.reserve(std::min(n, Scan_Limit));
    Op_Index index;
    auto known = [&](const SYMM_OPER_TYPE& w) {
        if (store.size() < Scan_Limit) {
            for (const SYMM_OPER_TYPE& o : store)
                if (Equal_Symm_Oper(o, w)) return true;
            return false;
        }
        return index.find(w) != 0;
    };
    int32_t count = 0;
    auto keep = [&](const SYMM_OPER_TYPE& w) {
        ++count;
        if (store.size() < Scan_Limit) {
            store.push_back(w);
            if (store.size() == Scan_Limit)
                for (std::size_t k = 0; k < store.size(); ++k) index.insert(store[k], static_cast<int32_t>(k + 1));
        } else {
            index.insert(w, count);
        }
    };
    std::vector<std::string> accepted;
    accepted.reserve(n);
    if (parsed) parsed->reserve(n);
    Rational_Matrix identity;
    SYMM_OPER_TYPE work, read;
    for (std::size_t j = 0; j < n; ++j) {
        if (Is_Blank(symb[j]) || repeated[j]) continue;
        const int32_t dj = Get_Dimension_From_Symb(symb[j]);
        if (first) {
            d = dj;
            first = false;
            identity = Rational_Matrix::identity(std::max(d, 0));
        } else if (dj != d) {
            Set_Error_Msg(1, "Check_Gener@SPACEG: Generators with different dimensions.");
            return;
        }
        if (d < 4) {
            Set_Error_Msg(1, "Check_Gener@SPACEG: Dimension must be at least 4 (3+1)");
            return;
        }
        work.mat = Rational_Matrix(d, d);
        int32_t ti = 1;
        Get_Mat_From_Symb(symb[j], work.mat, &ti);
        if (Lib_Error.ierr != 0) return;
        work.time_inv = ti;
        read = work;
        Reduce_Translation_Column(work.mat);
        if (ti == 1 && Rational_Equal_Matrix(work.mat, identity)) continue;
        if (known(work)) continue;
        keep(work);
        accepted.push_back(symb[j]);
        if (parsed) parsed->push_back(std::move(read));
    }
    gen = std::move(accepted);
}

}  // namespace

void Check_Gener(std::span<const std::string> gen_list, std::vector<std::string>& gen) {
    check_generators(gen_list, gen, nullptr);
}

// ===========================================================================
// Get_OPS_from_Generators
// ===========================================================================

namespace {

// Largest order of an operator of finite order acting on a lattice of n
// dimensions (an integral matrix of finite order), n = 0 to 12.
constexpr int32_t Max_Lattice_Order[13] = {1, 2, 6, 6, 12, 12, 30, 30, 60, 60, 120, 120, 210};

// Empty when the rotation part of op (rows and columns 1..d-1) can belong to a
// crystallographic group: determinant +1 or -1, and a power of at most the
// largest lattice order is the identity. Otherwise what is wrong, for the
// message. Powers that leave the rational range count as no identity; the
// overflow flag this raises is cleared again (one raised before stays).
// True when the rotation part of a 4 x 4 operator is integral with small
// entries, of determinant +1 or -1, and a power of at most 6 is the identity:
// what rotation_fault finds without fault for it, in integers.
bool small_rotation_has_no_fault(const SYMM_OPER_TYPE& op) {
    const Rational_Matrix& m = op.mat;
    if (m.rows() != 4 || m.cols() < 3) return false;
    int64_t r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const RATIONAL& e = m(i + 1, j + 1);
            if (e.denominator != 1 || e.numerator > 1024 || e.numerator < -1024) return false;
            r[i][j] = e.numerator;
        }
    const int64_t det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                        r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                        r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    if (det != 1 && det != -1) return false;
    int64_t p[3][3];
    std::memcpy(p, r, sizeof p);
    for (int k = 1; k <= Max_Lattice_Order[3]; ++k) {
        bool one = true;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) one = one && p[i][j] == (i == j ? 1 : 0);
        if (one) return true;
        int64_t q[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                q[i][j] = p[i][0] * r[0][j] + p[i][1] * r[1][j] + p[i][2] * r[2][j];
                if (q[i][j] > (int64_t{1} << 30) || q[i][j] < -(int64_t{1} << 30)) return false;
            }
        std::memcpy(p, q, sizeof p);
    }
    return false;
}

std::string rotation_fault(const SYMM_OPER_TYPE& op) {
    if (small_rotation_has_no_fault(op)) return std::string();
    const int n = op.mat.rows() - 1;
    const Mat_View<const RATIONAL> rot = op.mat.view().block(1, 1, n, n);
    const bool raised_before = Rational_Overflow_Raised();
    const RATIONAL det = Rational_Determinant(rot);
    const bool unimodular = det.denominator == 1 && (det.numerator == 1 || det.numerator == -1);
    std::string fault;
    if (!unimodular || (!raised_before && Rational_Overflow_Raised())) {
        fault = "the determinant of its rotation part is " + std::string(Trim_Right(Rational_String(det), Blank_Nul)) +
                ", not 1 or -1";
    } else if (n <= 12) {
        const int32_t cap = Max_Lattice_Order[n];
        const Rational_Matrix one = Rational_Matrix::identity(n);
        Rational_Matrix power(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) power(i, j) = rot(i, j);
        bool found = Rational_Equal_Matrix(power, one);
        for (int32_t k = 2; k <= cap && !found; ++k) {
            power = Rational_MatMul(power, rot);
            if (!raised_before && Rational_Overflow_Raised()) break;
            found = Rational_Equal_Matrix(power, one);
        }
        if (!found) fault = "no power of its rotation part up to " + std::to_string(cap) + " is the identity";
    }
    if (!raised_before && Rational_Overflow_Raised()) Rational_Clear_Overflow();
    return fault;
}

// The loops of the closure over an operator kind: ops holds the num_given
// operators given (the identity first) and grows with the new products, each
// the product of two operators of the list, in the order in which they are
// found: row by row over the list as it stood at the start of a round, the
// products among the operators of an earlier round left out. tb gets the
// products' indices when the table is wanted; nt the operators found (at
// most N; stopped when more were). mul(a, b, c): false when the product
// cannot be formed in the kind, and so does this (the caller starts again in
// rationals).
template <class Op, class Index, class Mul>
bool close_list(std::vector<Op>& ops, int32_t num_given, int32_t N, bool want_table,
                std::vector<std::vector<int32_t>>& tb, int32_t& nt, bool& stopped, Mul mul) {
    Index index(ops);
    int32_t repeated = 0;  // given entries equal to an earlier one
    for (int32_t i = 1; i <= num_given; ++i) {
        if (index.find(ops[static_cast<std::size_t>(i - 1)]) != 0) ++repeated;
        index.insert(ops[static_cast<std::size_t>(i - 1)], i);
    }
    auto tb_set = [&](int32_t i, int32_t j, int32_t v) {
        if (!want_table) return;
        if (static_cast<int32_t>(tb.size()) < i) tb.resize(static_cast<std::size_t>(i));
        auto& row = tb[static_cast<std::size_t>(i - 1)];
        if (static_cast<int32_t>(row.size()) < j) row.resize(static_cast<std::size_t>(j), 0);
        row[static_cast<std::size_t>(j - 1)] = v;
    };

    nt = num_given;
    int32_t prev = 1;  // products among 1..prev are known (the identity's row and column)
    stopped = false;

    // The order of the group, found first by a cheap orbit closure over a
    // subset of the generators that generates the same group. Once the
    // closure below has found that many operators the products still to form
    // would add nothing, so the order is final and the closure can end. (Not
    // used when the table is wanted, which needs every product, nor when the
    // group does not fit the capacity.)
    const int32_t order = want_table ? 0 : group_order_of<Op, Index>(ops, num_given, N, mul);
    if (order < 0) return false;
    auto closed_now = [&]() { return order > 0 && nt - repeated == order; };

    bool closed = closed_now();
    while (!stopped && !closed) {
        const int32_t nstart = nt;
        for (int32_t i = 2; i <= nstart && !stopped && !closed; ++i) {
            for (int32_t j = 2; j <= nstart; ++j) {
                if (i <= prev && j <= prev) continue;
                Op p;
                if (!mul(ops[static_cast<std::size_t>(i - 1)], ops[static_cast<std::size_t>(j - 1)], p)) return false;
                const int32_t l = index.find(p);
                if (l != 0) {
                    tb_set(i, j, l);
                    continue;
                }
                ++nt;
                if (nt > N) {
                    nt = N;
                    stopped = true;
                    break;
                }
                tb_set(i, j, nt);
                ops.push_back(std::move(p));
                index.insert(ops.back(), nt);
                if (closed_now()) {
                    closed = true;
                    break;
                }
            }
        }
        if (stopped || closed) break;
        prev = nstart;
        if (nt == nstart) break;
    }
    return true;
}

// The checks of Get_OPS_from_Generators on the operators given, and their
// determinants; false (Lib_Error set) when one fails.
bool check_given(int32_t num_given, std::vector<SYMM_OPER_TYPE>& op, int32_t N) {
    if (num_given < 1 || num_given > static_cast<int32_t>(op.size()) || num_given > N) {
        Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: the number of given operators (" + std::to_string(num_given) +
                             ") does not fit the operator list");
        return false;
    }
    const int d = op[0].mat.rows();
    for (int32_t i = 1; i <= num_given; ++i) {
        const SYMM_OPER_TYPE& o = op[static_cast<std::size_t>(i - 1)];
        if (o.mat.rows() != d || o.mat.cols() != d || d < 4) {
            Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: operator " + std::to_string(i) +
                                 " is not a square matrix of the dimension of the first one (at least 4)");
            return false;
        }
    }
    if (op[0].time_inv != 1 || !Rational_Equal_Matrix(op[0].mat, Rational_Matrix::identity(d))) {
        Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: the first operator must be the identity");
        return false;
    }
    // An operator that cannot belong to a finite group would make the closure
    // below multiply it by itself until the capacity is spent (or the entries
    // leave every integer range): refused here.
    for (int32_t i = 2; i <= num_given; ++i) {
        const SYMM_OPER_TYPE& o = op[static_cast<std::size_t>(i - 1)];
        const std::string fault = rotation_fault(o);
        if (!fault.empty()) {
            Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: the operator " +
                                 std::string(Trim_Right(Get_Symb_From_Op(o), Blank_Nul)) +
                                 " is not crystallographic: " + fault);
            return false;
        }
    }
    for (int32_t i = 1; i <= num_given; ++i) {
        SYMM_OPER_TYPE& o = op[static_cast<std::size_t>(i - 1)];
        o.dt = Rational_Nint(Rational_Determinant(o.mat.view().block(1, 1, 3, 3)));
    }
    return true;
}

// The closure of Get_OPS_from_Generators.
void closure(int32_t num_given, std::vector<SYMM_OPER_TYPE>& op, int32_t& multip, Matrix<int32_t>* table,
             int32_t capacity) {
    Clear_Error();
    if (table) *table = Matrix<int32_t>();
    multip = 0;
    const int32_t N = capacity > 0 ? capacity : static_cast<int32_t>(op.size());
    if (!check_given(num_given, op, N)) return;

    // Products table (only when asked for): rows grow with the list.
    std::vector<std::vector<int32_t>> tb;
    int32_t nt = num_given;
    bool stopped = false;  // capacity exhausted
    // The operators of the usual form in plain integers first; a list that
    // is not, or whose products leave the integers' bounds, in rationals.
    bool done = false;
    Plain_Ops plain;
    if (plain.Take(op, static_cast<std::size_t>(num_given))) {
        std::vector<Plain_Op> closed_list = plain.Ops();
        done = close_list<Plain_Op, Plain_Ops::Index>(
            closed_list, num_given, N, table != nullptr, tb, nt, stopped,
            [&plain](const Plain_Op& a, const Plain_Op& b, Plain_Op& c) { return plain.Multiply(a, b, c); });
        if (done) {
            if (op.size() < static_cast<std::size_t>(nt)) op.resize(static_cast<std::size_t>(nt));
            for (int32_t k = num_given + 1; k <= nt; ++k)
                op[static_cast<std::size_t>(k - 1)] = plain.Operator(closed_list[static_cast<std::size_t>(k - 1)]);
        } else {
            tb.clear();
            nt = num_given;
            stopped = false;
        }
    }
    if (!done) {
        // The closed list grows in `ops`; entries are written back into op at the end.
        std::vector<SYMM_OPER_TYPE> ops(op.begin(), op.begin() + num_given);
        close_list<SYMM_OPER_TYPE, Op_Index>(ops, num_given, N, table != nullptr, tb, nt, stopped,
                                             [](const SYMM_OPER_TYPE& a, const SYMM_OPER_TYPE& b, SYMM_OPER_TYPE& c) {
                                                 c = Multiply_Symm_Oper(a, b);
                                                 return true;
                                             });
        if (op.size() < static_cast<std::size_t>(nt)) op.resize(static_cast<std::size_t>(nt));
        for (int32_t k = num_given + 1; k <= nt; ++k)
            op[static_cast<std::size_t>(k - 1)] = std::move(ops[static_cast<std::size_t>(k - 1)]);
    }

    if (stopped)
        Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: Error in Table of SSG operators not exhausted! Increase the "
                         "expected order of the group!");
    if (nt == N)
        Set_Error_Msg(1, "Get_OPS_from_Generators@SPACEG: Max_Order (" + Fmt_I(N, 5) +
                             ") reached! The provided generators may not form a group!");
    multip = nt;
    if (table) {
        *table = Matrix<int32_t>(multip, multip, 0);
        for (int32_t k = 1; k <= multip; ++k) {
            (*table)(1, k) = k;
            (*table)(k, 1) = k;
        }
        for (int32_t i = 2; i <= multip && i <= static_cast<int32_t>(tb.size()); ++i) {
            const auto& row = tb[static_cast<std::size_t>(i - 1)];
            for (int32_t j = 2; j <= multip && j <= static_cast<int32_t>(row.size()); ++j)
                (*table)(i, j) = row[static_cast<std::size_t>(j - 1)];
        }
    }
}

}  // namespace

void Get_OPS_from_Generators(int32_t num_given, std::vector<SYMM_OPER_TYPE>& op, int32_t& multip,
                             Matrix<int32_t>* table, int32_t capacity) {
    closure(num_given, op, multip, table, capacity);
}

// ===========================================================================
// Sort_Oper and Reorder_Operators
// ===========================================================================

void Sort_Oper(int32_t nsort, std::span<SYMM_OPER_TYPE> op, std::string_view key, std::vector<int32_t>* perm) {
    const int32_t n = std::clamp<int32_t>(nsort, 0, static_cast<int32_t>(op.size()));
    const bool by_time = Trim_Right(key, Blank_Nul) == "tim";
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    auto k = [&](int32_t i) {
        const SYMM_OPER_TYPE& o = op[static_cast<std::size_t>(i - 1)];
        return by_time ? o.time_inv : o.dt;
    };
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return k(a) > k(b); });
    std::vector<SYMM_OPER_TYPE> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    for (int32_t i : order) sorted.push_back(std::move(op[static_cast<std::size_t>(i - 1)]));
    for (int32_t i = 0; i < n; ++i) op[static_cast<std::size_t>(i)] = std::move(sorted[static_cast<std::size_t>(i)]);
    if (perm) *perm = order;
}

void Reorder_Operators(int32_t multip, std::span<SYMM_OPER_TYPE> op, int32_t& centred,
                       std::vector<RATIONAL>& centre_coord, int32_t& anticentred,
                       std::vector<RATIONAL>& anticentre_coord, int32_t& numops, int32_t& num_lat,
                       int32_t& num_alat, Rational_Matrix& lat_tr, Rational_Matrix& alat_tr, int32_t& mag_type) {
    Clear_Error();
    centred = 1;
    anticentred = 1;
    mag_type = 1;
    numops = 0;
    num_lat = 0;
    num_alat = 0;
    multip = std::clamp<int32_t>(multip, 0, static_cast<int32_t>(op.size()));
    const int d = multip > 0 ? op[0].mat.rows() : 0;
    const int nd = std::max(d - 1, 0);
    centre_coord.assign(static_cast<std::size_t>(nd), RATIONAL{0, 1});
    anticentre_coord.assign(static_cast<std::size_t>(nd), RATIONAL{0, 1});
    if (lat_tr.rows() < nd || lat_tr.cols() < multip) lat_tr = Rational_Matrix(nd, std::max(multip, 1));
    if (alat_tr.rows() < nd || alat_tr.cols() < multip) alat_tr = Rational_Matrix(nd, std::max(multip, 1));
    if (multip == 0) return;
    auto at = [&](int32_t i) -> SYMM_OPER_TYPE& { return op[static_cast<std::size_t>(i - 1)]; };
    for (int32_t j = 1; j <= multip; ++j)
        if (at(j).mat.rows() != d || at(j).mat.cols() != d || d < 2) {
            Set_Error_Msg(1, "Reorder_Operators@SPACEG: operator " + std::to_string(j) +
                                 " is not a square matrix of the dimension of the first one");
            return;
        }

    const Rational_Matrix ident = scaled_identity(nd, 1);
    const Rational_Matrix minus = scaled_identity(nd, -1);
    SYMM_OPER_TYPE time_rev;
    time_rev.mat = Rational_Matrix::identity(d);
    time_rev.time_inv = -1;

    Sort_Oper(multip, op, "det");

    std::vector<float> tr(static_cast<std::size_t>(multip));
    for (int32_t j = 1; j <= multip; ++j) tr[static_cast<std::size_t>(j - 1)] = translation_size(at(j));
    std::vector<char> done(static_cast<std::size_t>(multip), 0);
    auto is_done = [&](int32_t j) -> char& { return done[static_cast<std::size_t>(j - 1)]; };

    for (int32_t j = 2; j <= multip; ++j)
        if (Equal_Symm_Oper(at(j), time_rev)) {
            mag_type = 2;
            for (int32_t k = 2; k <= multip; ++k)
                if (at(k).time_inv == -1) is_done(k) = 1;
            break;
        }

    std::vector<SYMM_OPER_TYPE> centrings;
    centrings.reserve(static_cast<std::size_t>(multip));
    SYMM_OPER_TYPE inversion;
    bool has_inversion = false;
    float tmin = 1.0e8f;
    for (int32_t j = 2; j <= multip; ++j) {
        if (is_done(j)) continue;
        const SYMM_OPER_TYPE& o = at(j);
        if (o.time_inv != 1) continue;
        if (rotation_is(o, ident)) {
            ++num_lat;
            set_column(lat_tr, num_lat, o);
            centrings.push_back(o);
            is_done(j) = 1;
        } else if (rotation_is(o, minus)) {
            is_done(j) = 1;
            if (tr[static_cast<std::size_t>(j - 1)] < tmin) {
                tmin = tr[static_cast<std::size_t>(j - 1)];
                inversion = o;
                has_inversion = true;
            }
        }
    }
    if (has_inversion) {
        set_half_translation(inversion, centre_coord);
        centred = tmin < 0.001f ? 2 : 0;
    }

    // Images of the remaining operators under the centre and the centrings.
    if (multip > 2 && (has_inversion || !centrings.empty())) {
        Op_Index index;
        index.reserve(static_cast<std::size_t>(multip), d);
        for (int32_t j = 1; j <= multip; ++j) index.insert(at(j), j);
        std::vector<SYMM_OPER_TYPE> images;
        images.reserve(2 * centrings.size() + 1);
        for (int32_t i = 2; i <= multip - 1; ++i) {
            if (is_done(i)) continue;
            images.clear();
            if (has_inversion) images.push_back(Multiply_Symm_Oper(inversion, at(i)));
            for (const SYMM_OPER_TYPE& L : centrings) {
                images.push_back(Multiply_Symm_Oper(L, at(i)));
                if (has_inversion) images.push_back(Multiply_Symm_Oper(inversion, images.back()));
            }
            for (const SYMM_OPER_TYPE& im : images)
                index.for_each_equal(im, [&](int32_t j) {
                    if (j > i) is_done(j) = 1;
                });
        }
    }

    std::vector<SYMM_OPER_TYPE> anti;
    if (mag_type != 2)
        for (int32_t j = 2; j <= multip; ++j) {
            const SYMM_OPER_TYPE& o = at(j);
            if (o.time_inv == -1 && rotation_is(o, ident)) {
                ++num_alat;
                set_column(alat_tr, num_alat, o);
                anti.push_back(o);
            }
        }

    if (num_alat == 0 && mag_type != 2) {
        for (int32_t j = 1; j <= multip; ++j)
            if (at(j).time_inv == -1) {
                mag_type = 3;
                break;
            }
    } else if (num_alat > 0 && mag_type != 2) {
        mag_type = 4;
        Sort_Oper(multip, op, "tim");
        numops = multip;
        for (int32_t j = 2; j <= multip; ++j)
            if (rotation_is(at(j), ident) || rotation_is(at(j), minus)) {
                numops = j - 1;
                break;
            }
        return;
    }

    // Reduced set to the front.
    {
        std::vector<SYMM_OPER_TYPE> reduced;
        reduced.reserve(static_cast<std::size_t>(multip));
        for (int32_t j = 1; j <= multip; ++j)
            if (!is_done(j)) reduced.push_back(at(j));
        numops = static_cast<int32_t>(reduced.size());
        for (int32_t k = 1; k <= numops; ++k) at(k) = std::move(reduced[static_cast<std::size_t>(k - 1)]);
    }

    const int32_t factor = centred == 1 ? 1 : 2;
    int64_t expected = static_cast<int64_t>(num_lat + 1) * factor * numops;
    if (mag_type == 2) expected *= 2;
    if (expected != multip) {
        Set_Error_Msg(1, "Reorder_Operators@SPACEG: Warning in Multip=" + Fmt_I(multip, 4) +
                             " Calculated Multip: " + Fmt_I(expected, 4));
        return;
    }

    int32_t ng = numops;
    if (has_inversion)
        for (int32_t k = 1; k <= numops; ++k) at(++ng) = Multiply_Symm_Oper(inversion, at(k));
    const int32_t m = ng;
    for (const SYMM_OPER_TYPE& L : centrings)
        for (int32_t k = 1; k <= m; ++k) at(++ng) = Multiply_Symm_Oper(L, at(k));
    if (mag_type == 2) {
        const int32_t n0 = ng;
        for (int32_t k = 1; k <= n0; ++k) at(++ng) = Multiply_Symm_Oper(time_rev, at(k));
    }

    for (int32_t j = 1; j <= multip; ++j) {
        const SYMM_OPER_TYPE& o = at(j);
        if (o.time_inv == -1 && rotation_is(o, minus)) {
            set_half_translation(o, anticentre_coord);
            anticentred = translation_size(o) < 0.001f ? 2 : 0;
            break;
        }
    }
}

// ===========================================================================
// Generator texts
// ===========================================================================

void Get_Generators_From_String(std::string& gen_text) {
    std::vector<std::string> dire(gen_text.size() / 2 + 2);
    int32_t ic = 0;
    Get_Words(gen_text, dire, ic, ';');
    ic = std::clamp<int32_t>(ic, 0, static_cast<int32_t>(dire.size()));
    const std::vector<std::string> words(dire.begin(), dire.begin() + ic);
    gen_text = rewrite_parenthesised(words);
}

void Split_Generators(std::string_view gen_text, int32_t& d, std::vector<std::string>& gen, int32_t& ngen,
                      bool* time_given) {
    gen.clear();
    ngen = 0;
    d = 0;
    if (time_given) *time_given = false;
    Clear_Error();
    std::string copy(Trim_Right(gen_text, Blank_Nul));
    if (copy.find('(') != std::string::npos && copy.find(')') != std::string::npos) {
        std::vector<std::string> words;
        if (!split_words(copy, words)) return;  // the splitter's message stays
        copy = rewrite_parenthesised(words);
    }

    std::vector<int32_t> pos;
    int32_t nsep = 0;
    Get_Separator_Pos(copy, ';', pos, nsep);
    std::vector<std::string> items;
    std::size_t start = 0;
    for (int32_t k = 0; k < nsep; ++k) {
        const std::size_t p = static_cast<std::size_t>(pos[static_cast<std::size_t>(k)] - 1);
        items.push_back(copy.substr(start, p - start));
        start = p + 1;
    }
    const std::string tail = start <= copy.size() ? copy.substr(start) : std::string();
    if (nsep == 0 || !Is_Blank(tail)) items.push_back(tail);

    for (const std::string& it : items)
        if (!Is_Blank(it)) {
            d = Get_Dimension_From_Symb(it);
            break;
        }
    if (d == 0 && std::all_of(items.begin(), items.end(), [](const std::string& s) { return Is_Blank(s); })) {
        Set_Error_Msg(1, "Split_Generators@SPACEG: the text holds no generator");
        return;
    }

    bool flag = false;
    for (const std::string& it : items)
        if (count_commas(it) >= d - 1) flag = true;
    if (flag)
        for (std::string& it : items)
            if (!Is_Blank(it) && count_commas(it) < d - 1) it = std::string(Trim_Right(it, Blank_Nul)) + ",+1";
    if (time_given) *time_given = flag;

    Check_Gener(items, gen);
    if (Lib_Error.ierr != 0) {
        gen.clear();
        return;
    }
    ngen = static_cast<int32_t>(gen.size());
}

// ===========================================================================
// Constructors
// ===========================================================================

namespace {

// ---------------------------------------------------------------------------
// A group of operators of the usual form built in plain integers.
// ---------------------------------------------------------------------------

// The group generated by ops(1..n) (ops(1) the identity) by cosets: with
// the group H of the earlier generators closed, a generator g not in it
// brings the coset H g, and each new coset's representative times every
// generator so far either falls in a coset found or brings a new one (H x,
// all of it new). Every operator is formed once, and the products beyond
// that are one per coset and generator. h and index as orbit_closure gives
// them (the same operators, in another order); 0 when the group has more
// than cap operators, -1 when a product cannot be formed or a coset meets
// an operator found before (an operator given in another form than the
// products').
template <class Mul>
int32_t coset_closure(const std::vector<Plain_Op>& ops, int32_t n, int32_t cap, Mul mul, std::vector<Plain_Op>& h,
                      Plain_Ops::Index& index) {
    h.push_back(ops[0]);
    index.insert(ops[0], 1);
    std::vector<const Plain_Op*> gens;
    std::vector<std::size_t> reps;  // first operator of each new coset in h
    Plain_Op x, rep;
    for (int32_t k = 2; k <= n; ++k) {
        const Plain_Op& g = ops[static_cast<std::size_t>(k - 1)];
        if (!mul(ops[0], g, x)) return -1;
        if (index.find(x) != 0) continue;
        gens.push_back(&g);
        const std::size_t m = h.size();  // the group of the earlier generators, h[0..m)
        reps.clear();
        // H r for r not in the group found so far: 1, or 0 or -1 as above
        auto add_coset = [&](const Plain_Op& r) {
            rep = r;
            reps.push_back(h.size());
            for (std::size_t i = 0; i < m; ++i) {
                if (!mul(h[i], rep, x) || index.find(x) != 0) return -1;
                if (static_cast<int32_t>(h.size()) >= cap) return 0;
                h.push_back(x);
                index.insert(h.back(), static_cast<int32_t>(h.size()));
            }
            return 1;
        };
        int status = add_coset(g);
        if (status != 1) return status;
        for (std::size_t c = 0; c < reps.size(); ++c) {
            const Plain_Op r = h[reps[c]];
            for (const Plain_Op* s : gens) {
                if (!mul(r, *s, x)) return -1;
                if (index.find(x) != 0) continue;
                status = add_coset(x);
                if (status != 1) return status;
            }
        }
    }
    return static_cast<int32_t>(h.size());
}

// The closure of the operators given and the standard order of
// Reorder_Operators, worked on the operators' integer forms: the same
// operators in the same order, the same counts, centrings and centres. Run
// is false where the general routines are needed (an operator not of the
// usual form, a product beyond the integers' bounds, a list that does not
// close within the capacity, a repeated operator or a count that does not
// match; those routines then give the result and its messages); Fill then
// writes the group record as build_group writes it.
class Plain_Group {
public:
    bool Run(const std::vector<SYMM_OPER_TYPE>& given, int32_t N) {
        given_ = &given;
        const int32_t num_given = static_cast<int32_t>(given.size());
        if (!plain_.Take(given, given.size())) return false;
        list_ = plain_.Ops();
        auto mul = [this](const Plain_Op& a, const Plain_Op& b, Plain_Op& c) { return plain_.Multiply(a, b, c); };
        // The group first (by cosets, an index over all of it), then
        // its operators in the closure's order: each product looked up in
        // that index, and where_ tells whether it is in the list yet.
        const int32_t order = coset_closure(list_, num_given, N, mul, group_, index_);
        if (order <= 0) return false;
        where_.assign(static_cast<std::size_t>(order) + 1, 0);
        for (int32_t i = 1; i <= num_given; ++i) {
            const int32_t g = index_.find(list_[static_cast<std::size_t>(i - 1)]);
            if (g == 0 || where_[static_cast<std::size_t>(g)] != 0) return false;  // a repeated operator
            where_[static_cast<std::size_t>(g)] = i;
        }
        list_.reserve(static_cast<std::size_t>(order));
        int32_t nt = num_given;
        int32_t prev = 1;  // products among 1..prev are known (the identity's row and column)
        bool closed = nt == order;
        Plain_Op p;
        while (!closed) {
            const int32_t nstart = nt;
            for (int32_t i = 2; i <= nstart && !closed; ++i) {
                for (int32_t j = 2; j <= nstart; ++j) {
                    if (i <= prev && j <= prev) continue;
                    if (!mul(list_[static_cast<std::size_t>(i - 1)], list_[static_cast<std::size_t>(j - 1)], p))
                        return false;
                    const int32_t g = index_.find(p);
                    if (g == 0) return false;
                    if (where_[static_cast<std::size_t>(g)] != 0) continue;
                    if (++nt >= N) return false;
                    list_.push_back(p);
                    where_[static_cast<std::size_t>(g)] = nt;
                    if (nt == order) {
                        closed = true;
                        break;
                    }
                }
            }
            if (closed) break;
            prev = nstart;
            if (nt == nstart) return false;
        }
        return reorder();
    }

    // The record's operators, symbols, counts, centres and centrings.
    void Fill(SPG_TYPE& grp, std::optional<std::string_view> notation, std::optional<bool> build_inv) const {
        const int32_t multip = static_cast<int32_t>(ops_.size());
        const int d = 4;
        grp.multip = multip;
        grp.d = d;
        grp.op.clear();
        grp.op.resize(static_cast<std::size_t>(multip));
        for (int32_t k = 0; k < multip; ++k) write(ops_[static_cast<std::size_t>(k)], grp.op[static_cast<std::size_t>(k)]);
        grp.symb_op.assign(static_cast<std::size_t>(multip), std::string());
        const bool other = notation && Trim_Right(*notation, Blank_Nul) != "xyz";
        for (int32_t i = 0; i < multip; ++i) {
            const SYMM_OPER_TYPE& o = grp.op[static_cast<std::size_t>(i)];
            std::string& s = grp.symb_op[static_cast<std::size_t>(i)];
            s = other ? Get_Symb_From_Op(o, *notation) : Get_Symb_From_Op(o);
            s.resize(Trim_Right(s, Blank_Nul).size());
        }
        if (build_inv && *build_inv) Get_Inverse_Table(grp.inv, grp.op);

        grp.numops = numops_;
        grp.centred = centred_;
        grp.anticentred = anticentred_;
        grp.mag_type = mag_type_;
        grp.num_lat = static_cast<int32_t>(lat_.size());
        grp.num_alat = static_cast<int32_t>(alat_.size());
        grp.centre_coord.assign(static_cast<std::size_t>(d - 1), RATIONAL{0, 1});
        grp.anticentre_coord.assign(static_cast<std::size_t>(d - 1), RATIONAL{0, 1});
        if (inversion_ > 0) set_half_translation(record(inversion_), grp.centre_coord);
        if (anticentre_ > 0)
            set_half_translation(grp.op[static_cast<std::size_t>(anticentre_ - 1)], grp.anticentre_coord);
        auto columns = [&](const std::vector<int32_t>& ids, Rational_Matrix& m) {
            if (ids.empty()) return;
            m = Rational_Matrix(d - 1, static_cast<int>(ids.size()));
            for (std::size_t c = 0; c < ids.size(); ++c) set_column(m, static_cast<int>(c + 1), record(ids[c]));
        };
        columns(lat_, grp.lat_tr);
        columns(alat_, grp.alat_tr);
    }

private:
    // An operator of the ordered list: its integer form and the operator of
    // the closed list it is (1-based), 0 for a product formed by the order.
    struct Entry {
        Plain_Op p;
        int32_t id = 0;
    };

    // The operator of the closed list as the closure writes it: a given
    // operator as it was given, a product in its reduced form.
    SYMM_OPER_TYPE record(int32_t id) const {
        if (id <= static_cast<int32_t>(given_->size())) return (*given_)[static_cast<std::size_t>(id - 1)];
        return plain_.Operator(list_[static_cast<std::size_t>(id - 1)]);
    }
    void write(const Entry& e, SYMM_OPER_TYPE& o) const {
        if (e.id > 0 && e.id <= static_cast<int32_t>(given_->size()))
            o = (*given_)[static_cast<std::size_t>(e.id - 1)];
        else
            plain_.Write(e.p, o);
    }

    // Reorder_Operators on the closed list.
    bool reorder() {
        const int32_t multip = static_cast<int32_t>(list_.size());
        // by determinant, +1 first, stably
        std::vector<int32_t> order(static_cast<std::size_t>(multip));
        std::iota(order.begin(), order.end(), 1);
        std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            return list_[static_cast<std::size_t>(a - 1)].dt > list_[static_cast<std::size_t>(b - 1)].dt;
        });
        std::vector<Plain_Op> at(static_cast<std::size_t>(multip));
        std::vector<int32_t> ids(static_cast<std::size_t>(multip));
        for (int32_t j = 0; j < multip; ++j) {
            at[static_cast<std::size_t>(j)] = list_[static_cast<std::size_t>(order[static_cast<std::size_t>(j)] - 1)];
            ids[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j)];
        }
        auto op = [&](int32_t j) -> const Plain_Op& { return at[static_cast<std::size_t>(j - 1)]; };
        std::vector<char> done(static_cast<std::size_t>(multip), 0);
        auto is_done = [&](int32_t j) -> char& { return done[static_cast<std::size_t>(j - 1)]; };
        auto zero_shift = [](const Plain_Op& p) { return p.t[0] == 0 && p.t[1] == 0 && p.t[2] == 0; };

        mag_type_ = 1;
        centred_ = 1;
        anticentred_ = 1;
        for (int32_t j = 2; j <= multip; ++j)
            if (op(j).time_inv == -1 && Plain_Ops::Rotation_Is(op(j), 1) && zero_shift(op(j))) {
                mag_type_ = 2;
                for (int32_t k = 2; k <= multip; ++k)
                    if (op(k).time_inv == -1) is_done(k) = 1;
                break;
            }

        std::vector<Plain_Op> centrings;
        Plain_Op inversion;
        bool has_inversion = false;
        float tmin = 1.0e8f;
        for (int32_t j = 2; j <= multip; ++j) {
            if (is_done(j) || op(j).time_inv != 1) continue;
            if (Plain_Ops::Rotation_Is(op(j), 1)) {
                lat_.push_back(ids[static_cast<std::size_t>(j - 1)]);
                centrings.push_back(op(j));
                is_done(j) = 1;
            } else if (Plain_Ops::Rotation_Is(op(j), -1)) {
                is_done(j) = 1;
                const float tr = plain_.Translation_Size(op(j));
                if (tr < tmin) {
                    tmin = tr;
                    inversion = op(j);
                    inversion_ = ids[static_cast<std::size_t>(j - 1)];
                    has_inversion = true;
                }
            }
        }
        if (has_inversion) centred_ = tmin < 0.001f ? 2 : 0;

        Plain_Op product, image;
        auto mul = [&](const Plain_Op& a, const Plain_Op& b, Plain_Op& c) { return plain_.Multiply(a, b, c); };
        // images of the remaining operators under the centre and the centrings
        if (multip > 2 && (has_inversion || !centrings.empty())) {
            // position in the order of each operator of the closed list
            std::vector<int32_t> position(static_cast<std::size_t>(multip) + 1, 0);
            for (int32_t j = 1; j <= multip; ++j) position[static_cast<std::size_t>(ids[static_cast<std::size_t>(j - 1)])] = j;
            auto mark = [&](const Plain_Op& p, int32_t i) {
                const int32_t g = index_.find(p);
                const int32_t j = g == 0 ? 0 : position[static_cast<std::size_t>(where_[static_cast<std::size_t>(g)])];
                if (j > i) is_done(j) = 1;
            };
            for (int32_t i = 2; i <= multip - 1; ++i) {
                if (is_done(i)) continue;
                if (has_inversion) {
                    if (!mul(inversion, op(i), image)) return false;
                    mark(image, i);
                }
                for (const Plain_Op& L : centrings) {
                    if (!mul(L, op(i), product)) return false;
                    mark(product, i);
                    if (has_inversion) {
                        if (!mul(inversion, product, image)) return false;
                        mark(image, i);
                    }
                }
            }
        }

        if (mag_type_ != 2)
            for (int32_t j = 2; j <= multip; ++j)
                if (op(j).time_inv == -1 && Plain_Ops::Rotation_Is(op(j), 1)) alat_.push_back(ids[static_cast<std::size_t>(j - 1)]);

        ops_.resize(static_cast<std::size_t>(multip));
        if (alat_.empty() && mag_type_ != 2) {
            for (int32_t j = 1; j <= multip; ++j)
                if (op(j).time_inv == -1) {
                    mag_type_ = 3;
                    break;
                }
        } else if (!alat_.empty() && mag_type_ != 2) {
            // by time reversal, +1 first, stably; no reduced set
            mag_type_ = 4;
            std::vector<int32_t> by_time(static_cast<std::size_t>(multip));
            std::iota(by_time.begin(), by_time.end(), 1);
            std::stable_sort(by_time.begin(), by_time.end(),
                             [&](int32_t a, int32_t b) { return op(a).time_inv > op(b).time_inv; });
            for (int32_t k = 0; k < multip; ++k) {
                const int32_t j = by_time[static_cast<std::size_t>(k)];
                ops_[static_cast<std::size_t>(k)] = Entry{op(j), ids[static_cast<std::size_t>(j - 1)]};
            }
            numops_ = multip;
            for (int32_t j = 2; j <= multip; ++j) {
                const Plain_Op& p = ops_[static_cast<std::size_t>(j - 1)].p;
                if (Plain_Ops::Rotation_Is(p, 1) || Plain_Ops::Rotation_Is(p, -1)) {
                    numops_ = j - 1;
                    break;
                }
            }
            return true;
        }

        // the reduced set to the front, the rest kept in place
        for (int32_t j = 1; j <= multip; ++j) ops_[static_cast<std::size_t>(j - 1)] = Entry{op(j), ids[static_cast<std::size_t>(j - 1)]};
        numops_ = 0;
        for (int32_t j = 1; j <= multip; ++j)
            if (!is_done(j)) ops_[static_cast<std::size_t>(numops_++)] = Entry{op(j), ids[static_cast<std::size_t>(j - 1)]};
        const int32_t factor = centred_ == 1 ? 1 : 2;
        int64_t expected = static_cast<int64_t>(lat_.size() + 1) * factor * numops_;
        if (mag_type_ == 2) expected *= 2;
        if (expected != multip) return false;

        auto at_k = [&](int32_t k) -> Entry& { return ops_[static_cast<std::size_t>(k - 1)]; };
        int32_t ng = numops_;
        if (has_inversion)
            for (int32_t k = 1; k <= numops_; ++k) {
                Entry& e = at_k(++ng);
                e.id = 0;
                if (!mul(inversion, at_k(k).p, e.p)) return false;
            }
        const int32_t m = ng;
        for (const Plain_Op& L : centrings)
            for (int32_t k = 1; k <= m; ++k) {
                Entry& e = at_k(++ng);
                e.id = 0;
                if (!mul(L, at_k(k).p, e.p)) return false;
            }
        if (mag_type_ == 2) {
            Plain_Op time_rev;
            time_rev.r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            time_rev.time_inv = -1;
            const int32_t n0 = ng;
            for (int32_t k = 1; k <= n0; ++k) {
                Entry& e = at_k(++ng);
                e.id = 0;
                if (!mul(time_rev, at_k(k).p, e.p)) return false;
            }
        }

        for (int32_t j = 1; j <= multip; ++j) {
            const Plain_Op& p = at_k(j).p;
            if (p.time_inv == -1 && Plain_Ops::Rotation_Is(p, -1)) {
                anticentre_ = j;
                anticentred_ = plain_.Translation_Size(p) < 0.001f ? 2 : 0;
                break;
            }
        }
        return true;
    }

    const std::vector<SYMM_OPER_TYPE>* given_ = nullptr;
    Plain_Ops plain_;
    std::vector<Plain_Op> group_;                  // the group, in the orbit closure's order
    Plain_Ops::Index index_{group_};               // its index
    std::vector<int32_t> where_;                   // the place in the closed list of each of them, 0 none yet
    std::vector<Plain_Op> list_;   // the closed list
    std::vector<Entry> ops_;       // in the standard order
    int32_t numops_ = 0, centred_ = 1, anticentred_ = 1, mag_type_ = 1;
    std::vector<int32_t> lat_, alat_;  // the centrings and anti-centrings in the closed list
    int32_t inversion_ = 0;            // the centre's operator in the closed list, 0 none
    int32_t anticentre_ = 0;           // the anti-centre's operator in the standard order, 0 none
};

// Steps shared by both constructors once the checked generators are known.
// False on failure (Lib_Error set).
// parsed: the generators' operators as Get_Mat_From_Symb reads them, when
// they were read already (nullptr: read here).
bool build_group(const std::vector<std::string>& gen, int32_t d, SPG_TYPE& grp,
                 std::optional<std::string_view> notation, std::optional<bool> build_inv,
                 std::vector<SYMM_OPER_TYPE>* parsed = nullptr) {
    grp.generators_list.clear();
    for (std::size_t i = 0; i < gen.size(); ++i) {
        if (i > 0) grp.generators_list += ';';
        grp.generators_list += Trim_Right(gen[i], Blank_Nul);
    }

    std::vector<SYMM_OPER_TYPE> ops(gen.size() + 1);
    Init_Symm_Oper(d, ops[0]);
    if (parsed && parsed->size() == gen.size()) {
        for (std::size_t i = 0; i < gen.size(); ++i) ops[i + 1] = std::move((*parsed)[i]);
    } else {
        for (std::size_t i = 0; i < gen.size(); ++i) {
            SYMM_OPER_TYPE& o = ops[i + 1];
            Init_Symm_Oper(d, o);
            int32_t ti = 1;
            Get_Mat_From_Symb(gen[i], o.mat, &ti);
            if (Lib_Error.ierr != 0) return false;
            o.time_inv = ti;
        }
    }

    // The usual operators in plain integers; any other list, and the faults,
    // below.
    if (d == 4) {
        Clear_Error();
        const int32_t N = Max_Order > 0 ? Max_Order : static_cast<int32_t>(ops.size());
        if (!check_given(static_cast<int32_t>(ops.size()), ops, N)) return false;
        Plain_Group plain;
        if (plain.Run(ops, N)) {
            plain.Fill(grp, notation, build_inv);
            return true;
        }
    }

    int32_t multip = 0;
    closure(static_cast<int32_t>(ops.size()), ops, multip, nullptr, Max_Order);
    if (Lib_Error.ierr != 0) return false;

    int32_t centred = 1, anticentred = 1, numops = 0, num_lat = 0, num_alat = 0, mag_type = 1;
    std::vector<RATIONAL> centre, anticentre;
    Rational_Matrix ltr(d - 1, multip), altr(d - 1, multip);
    Reorder_Operators(multip, std::span<SYMM_OPER_TYPE>(ops.data(), static_cast<std::size_t>(multip)), centred,
                      centre, anticentred, anticentre, numops, num_lat, num_alat, ltr, altr, mag_type);
    if (Lib_Error.ierr != 0) return false;

    grp.multip = multip;
    grp.d = d;
    ops.resize(static_cast<std::size_t>(multip));
    grp.op = std::move(ops);
    grp.symb_op.assign(static_cast<std::size_t>(multip), std::string());
    const bool other = notation && Trim_Right(*notation, Blank_Nul) != "xyz";
    for (int32_t i = 0; i < multip; ++i)
        grp.symb_op[static_cast<std::size_t>(i)] =
            std::string(Trim_Right(other ? Get_Symb_From_Op(grp.op[static_cast<std::size_t>(i)], *notation)
                                         : Get_Symb_From_Op(grp.op[static_cast<std::size_t>(i)]),
                                   Blank_Nul));
    if (build_inv && *build_inv) Get_Inverse_Table(grp.inv, grp.op);

    grp.numops = numops;
    grp.centred = centred;
    grp.anticentred = anticentred;
    grp.mag_type = mag_type;
    grp.num_lat = num_lat;
    grp.num_alat = num_alat;
    grp.centre_coord = centre;
    grp.anticentre_coord = anticentre;
    if (num_lat > 0) {
        grp.lat_tr = Rational_Matrix(d - 1, num_lat);
        for (int i = 1; i <= d - 1; ++i)
            for (int j = 1; j <= num_lat; ++j) grp.lat_tr(i, j) = ltr(i, j);
    }
    if (num_alat > 0) {
        grp.alat_tr = Rational_Matrix(d - 1, num_alat);
        for (int i = 1; i <= d - 1; ++i)
            for (int j = 1; j <= num_alat; ++j) grp.alat_tr(i, j) = altr(i, j);
    }
    return true;
}

void start_construction(SPG_TYPE& grp) {
    Rational_Clear_Overflow();
    Clear_Error();
    Init_SpaceGroup(grp);
    grp.inv.clear();
    grp.lat_tr.clear();
    grp.alat_tr.clear();
}

// An overflow anywhere in the construction makes it a failure, whatever
// message a later routine left.
void finish_construction(SPG_TYPE& grp, bool ok, const char* routine) {
    if (Rational_Clear_Overflow()) {
        Set_Error_Msg(1, std::string(routine) + Overflow_Text);
        ok = false;
    }
    if (!ok) {
        const std::string gl = grp.generators_list;
        Init_SpaceGroup(grp);
        grp.generators_list = gl;
        grp.inv.clear();
        grp.lat_tr.clear();
        grp.alat_tr.clear();
        if (Lib_Error.ierr == 0) Set_Error_Msg(1, std::string(routine) + "@SPACEG: the group could not be built");
    }
}

}  // namespace

void Set_Group_From_Generators(std::span<const std::string> generators, SPG_TYPE& grp,
                               std::optional<std::string_view> notation, std::optional<bool> build_inv) {
    start_construction(grp);
    bool ok = false;
    int32_t d = 0;
    for (const std::string& s : generators)
        if (!Is_Blank(s)) {
            d = Get_Dimension_From_Symb(s);
            break;
        }
    if (std::all_of(generators.begin(), generators.end(), [](const std::string& s) { return Is_Blank(s); })) {
        Set_Error_Msg(1, "Set_Group_From_Generators@SPACEG: the list holds no generator");
    } else {
        std::vector<std::string> gen;
        std::vector<SYMM_OPER_TYPE> parsed;
        check_generators(generators, gen, &parsed);
        if (Lib_Error.ierr == 0) {
            if (!gen.empty()) d = Get_Dimension_From_Symb(gen.front());
            if (d < 4)
                Set_Error_Msg(1, "Check_Gener@SPACEG: Dimension must be at least 4 (3+1)");
            else
                ok = build_group(gen, d, grp, notation, build_inv, &parsed);
        }
    }
    finish_construction(grp, ok, "Set_Group_From_Generators");
}

void Set_Group_From_Gen_String(std::string_view gen_text, SPG_TYPE& grp, std::optional<std::string_view> notation,
                               std::optional<bool> build_inv) {
    start_construction(grp);
    bool ok = false;
    int32_t d = 0, ngen = 0;
    bool time_given = false;
    std::vector<std::string> gen;
    Split_Generators(gen_text, d, gen, ngen, &time_given);
    if (Lib_Error.ierr == 0) {
        if (d < 4)
            Set_Error_Msg(1, "Check_Gener@SPACEG: Dimension must be at least 4 (3+1)");
        else
            ok = build_group(gen, d, grp, notation, build_inv);
    }
    if (ok && !time_given) grp.magnetic = false;
    finish_construction(grp, ok, "Set_Group_From_Gen_String");
}

}  // namespace vtlo
