// Matching of a group against the magnetic space groups of the database: the
// group is rebuilt in each alternative setting of its Laue class, its
// operators are classified by the tabulated point operators, and the
// generators are mapped onto the operators of each candidate group of the
// same crystal system; an origin shift that makes them coincide completes
// the match.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "runtime/vtlo_arrays.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_identify_work.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace identify_detail;

namespace {

// A one-character lattice code with blank and absent told apart from neither.
char code_char(const std::string& s) { return s.empty() ? ' ' : s[0]; }

struct Range {
    int first = 0, last = 0;
    const char* system = "";
    bool hexagonal = false;
};

bool candidate_range(std::string_view lc, Range& r) {
    if (lc == "-1") r = {1, 7, "triclinic", false};
    else if (lc == "2/m") r = {8, 98, "monoclinic", false};
    else if (lc == "mmm") r = {99, 660, "orthorhombic", false};
    else if (one_of(lc, {"4/m", "4/mmm"})) r = {661, 1230, "tetragonal", false};
    else if (one_of(lc, {"-3", "-3 R", "-3m", "-3m R", "-3m1", "-31m"})) r = {1231, 1338, "trigonal", true};
    else if (one_of(lc, {"6/m", "6/mmm"})) r = {1339, 1502, "hexagonal", true};
    else if (one_of(lc, {"m3", "m-3", "m3m", "m-3m"})) r = {1503, 1651, "cubic", false};
    else return false;
    return true;
}

// The group in one trial setting, with what the candidate loop needs of it.
struct Trial {
    Rational_Matrix t;                      // P M S
    SPG_TYPE gs;                            // the group rebuilt in the setting
    bool valid = true;
    std::vector<int> point;                 // point-operator number of each operator
    std::vector<SYMM_OPER_TYPE> gen;        // the generators by Laue class, completed
    std::vector<int> gen_pos;               // 1-based positions of the generators in gs
    Rational_Matrix ps;                     // primitive basis of gs
    Origin_Equations origin;                // the origin-shift equations of gen in ps
    bool origin_ready = false;
    char lat0 = ' ', lat1 = ' ';
};

// Number of the point operator whose matrix is the rotation block of op,
// 0 when none is.
int point_number(const SYMM_OPER_TYPE& op, const std::vector<std::array<int, 9>>& table) {
    std::array<int64_t, 9> w{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const RATIONAL& x = op.mat(i, j);
            if (x.denominator == 0 || x.numerator % x.denominator != 0) return 0;
            w[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = x.numerator / x.denominator;
        }
    for (std::size_t n = 0; n < table.size(); ++n) {
        bool same = true;
        for (std::size_t k = 0; k < 9 && same; ++k) same = w[k] == table[n][k];
        if (same) return static_cast<int>(n) + 1;
    }
    return 0;
}

using Rot = std::array<int64_t, 9>;

bool rotation_of(const SYMM_OPER_TYPE& op, Rot& w) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const RATIONAL& x = op.mat(i, j);
            if (x.denominator == 0 || x.numerator % x.denominator != 0) return false;
            w[static_cast<std::size_t>(3 * (i - 1) + (j - 1))] = x.numerator / x.denominator;
        }
    return true;
}

Rot product(const Rot& a, const Rot& b) {
    Rot c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            int64_t v = 0;
            for (int k = 0; k < 3; ++k) v += a[static_cast<std::size_t>(3 * i + k)] * b[static_cast<std::size_t>(3 * k + j)];
            c[static_cast<std::size_t>(3 * i + j)] = v;
        }
    return c;
}

// The generators chosen by Laue class need not generate the point group:
// two operators along one axis that differ by a centring translation can
// fill both slots. Every operator of gs (in list order) whose rotation part
// the generators do not yet generate joins them, so that generators matched
// with one origin shift carry the whole group. A set that generates already
// is left as it is.
// A rotation part of entries in -8..7 packed in one word (4 bits each), so
// that the closure below compares words; -1 for any other.
int64_t packed(const Rot& w) {
    int64_t k = 0;
    for (int64_t v : w) {
        if (v < -8 || v > 7) return -1;
        k = (k << 4) | (v + 8);
    }
    return k;
}

void complete_generators(const SPG_TYPE& gs, std::vector<SYMM_OPER_TYPE>& gen) {
    std::vector<Rot> closure;
    std::vector<int64_t> keys;  // packed(closure[k]), -1 where it has none
    Rot identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    closure.push_back(identity);
    keys.push_back(packed(identity));
    auto contains = [&](const Rot& p) {
        const int64_t key = packed(p);
        for (std::size_t k = 0; k < closure.size(); ++k)
            if (key >= 0 ? keys[k] == key : keys[k] < 0 && closure[k] == p) return true;
        return false;
    };
    std::vector<Rot> gens;
    auto close = [&]() {
        for (std::size_t k = 0; k < closure.size() && closure.size() <= 48; ++k)
            for (const Rot& h : gens) {
                const Rot p = product(closure[k], h);
                if (!contains(p)) {
                    closure.push_back(p);
                    keys.push_back(packed(p));
                }
            }
    };
    for (const SYMM_OPER_TYPE& op : gen) {
        Rot w{};
        if (rotation_of(op, w)) gens.push_back(w);
    }
    close();
    for (int i = 1; i <= gs.multip; ++i) {
        const SYMM_OPER_TYPE& op = gs.op[static_cast<std::size_t>(i - 1)];
        Rot w{};
        if (!rotation_of(op, w) || contains(w)) continue;
        gen.push_back(op);
        gens.push_back(w);
        close();
    }
}

// Settings the list of the Laue class lacks:
// - "m3", "m-3": the quarter turn about c, which takes the other orientation
//   of a cubic group without four-fold axes (Pb-3) to the tabulated one (Pa-3);
// - "-1" with an anti-translation t: the tabulated triclinic groups have it
//   at c/2, so a basis whose third vector is 2t (t reduced into the cell of
//   the standard basis; its first non-zero component is 1/2) is added.
void add_missing_settings(const SPG_TYPE& g, std::string_view lc, const Rational_Matrix& pm,
                          std::vector<Rational_Matrix>& settings) {
    if (lc == "m3" || lc == "m-3") {
        Rational_Matrix q(3, 3);
        q(1, 2) = RATIONAL{-1, 1};
        q(2, 1) = RATIONAL{1, 1};
        q(3, 3) = RATIONAL{1, 1};
        settings.push_back(q);
        return;
    }
    if (lc != "-1" || g.num_alat < 1 || g.alat_tr.rows() < 3 || g.alat_tr.cols() < 1) return;
    const Rational_Matrix pminv = Rational_Inverse_Matrix(pm);
    const std::vector<RATIONAL> t =
        Rational_MatVec(pminv, std::vector<RATIONAL>{g.alat_tr(1, 1), g.alat_tr(2, 1), g.alat_tr(3, 1)});
    std::array<int64_t, 3> v{};
    int first = -1;
    for (int i = 0; i < 3; ++i) {
        const RATIONAL r = Rational_Mod_One(Rational_Simplify(t[static_cast<std::size_t>(i)]));
        if (r.numerator == 0) continue;
        if (!(r.numerator == 1 && r.denominator == 2)) return;  // not an anti-translation of the lattice
        v[static_cast<std::size_t>(i)] = 1;
        if (first < 0) first = i;
    }
    if (first < 0 || (first == 2 && v[0] == 0 && v[1] == 0)) return;  // none, or already c/2
    // Columns: the two unit vectors other than e(first), then v; det = +-1,
    // made +1 by the order of the first two.
    Rational_Matrix s(3, 3);
    int col = 1;
    for (int i = 0; i < 3; ++i)
        if (i != first) s(i + 1, col++) = RATIONAL{1, 1};
    for (int i = 0; i < 3; ++i) s(i + 1, 3) = RATIONAL{v[static_cast<std::size_t>(i)], 1};
    if (Rational_Determinant(s) < 0)
        for (int i = 1; i <= 3; ++i) std::swap(s(i, 1), s(i, 2));
    settings.push_back(s);
}

// True when the origin shift carries every operator of the trial group, not
// only its generators, onto an operator of database group n with the same
// point operator and time reversal, modulo the lattice of the trial group.
// Generators that do not generate the group (two operators along one axis
// that differ by a centring translation) would otherwise match a subgroup's
// table.
bool carries_every_operator(const Trial& tr, int n, const std::array<RATIONAL, 3>& shift) {
    const int ntab = mdb_nops(n);
    const int ncen = std::min(tr.gs.num_lat, tr.gs.lat_tr.cols());
    const Mat_View<const RATIONAL> lattice =
        ncen > 0 ? tr.gs.lat_tr.view().block(1, 1, tr.gs.lat_tr.rows(), ncen) : Mat_View<const RATIONAL>();
    for (int k = 1; k <= tr.gs.multip; ++k) {
        const SYMM_OPER_TYPE& op = tr.gs.op[static_cast<std::size_t>(k - 1)];
        const int c = tr.point[static_cast<std::size_t>(k - 1)];
        std::array<RATIONAL, 3> t{};
        for (int i = 1; i <= 3; ++i) {
            RATIONAL v = op.mat(i, 4) - shift[static_cast<std::size_t>(i - 1)];
            for (int j = 1; j <= 3; ++j) v = v + op.mat(i, j) * shift[static_cast<std::size_t>(j - 1)];
            t[static_cast<std::size_t>(i - 1)] = v;
        }
        bool found = false;
        for (int r = 1; r <= ntab && !found; ++r) {
            if (mdb_op_point(r, n) != c || mdb_op_tinv(r, n) != op.time_inv) continue;
            std::array<RATIONAL, 3> d{};
            const int32_t den = mdb_op_den(r, n);
            for (int i = 1; i <= 3; ++i)
                d[static_cast<std::size_t>(i - 1)] = t[static_cast<std::size_t>(i - 1)] - RATIONAL{mdb_op_trn(i, r, n), den};
            found = In_Centred_Lattice_Rational(d, lattice);
        }
        if (!found) return false;
    }
    return true;
}


// Conjugation P^-1 W P by a setting (P,0), in integers where that is exact:
// P = T/a and P^-1 = U/b with integral T and U, so that the rotation part of
// the conjugate is U R T / (a b) for an integral rotation part R and its
// translation P^-1 t. Gives the values Rational_MatMul gives, each reduced.
class Conjugation {
public:
    Conjugation(const Rational_Matrix& p, const Rational_Matrix& pinv) : p_(p), pinv_(pinv) {
        usable_ = integral_form(p, t_, a_) && integral_form(pinv, u_, b_) && __builtin_mul_overflow(a_, b_, &ab_) == 0;
    }
    Rational_Matrix operator()(const Rational_Matrix& w) const {
        Rational_Matrix c;
        if (usable_ && integer_conjugate(w, c)) return c;
        return Rational_MatMul(pinv_, Rational_MatMul(w, p_));
    }

private:
    static constexpr int64_t Limit = int64_t{1} << 20;
    const Rational_Matrix& p_;
    const Rational_Matrix& pinv_;
    int64_t t_[3][3] = {}, u_[3][3] = {};
    int64_t a_ = 1, b_ = 1, ab_ = 1;
    bool usable_ = false;

    // m = (M,0) with M = N/s, N integral and small, the rest of m that of
    // the identity.
    static bool integral_form(const Rational_Matrix& m, int64_t (&n)[3][3], int64_t& s) {
        if (m.rows() != 4 || m.cols() != 4) return false;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) {
                const RATIONAL& x = m(i, j);
                if (x.denominator <= 0 || x.denominator >= Limit || x.numerator <= -Limit || x.numerator >= Limit)
                    return false;
                if ((i == 4 || j == 4) && !(x.denominator == 1 && x.numerator == (i == j ? 1 : 0))) return false;
            }
        s = 1;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const int64_t d = m(i, j).denominator;
                s = s / std::gcd(s, d) * d;
                if (s >= Limit) return false;
            }
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) n[i - 1][j - 1] = m(i, j).numerator * (s / m(i, j).denominator);
        return true;
    }
    // num/den reduced; false when the numerator does not fit in 64 bits.
    static bool reduced(__int128 num, int64_t den, RATIONAL& q) {
        if (num > -INT64_MAX && num < INT64_MAX) {
            const int64_t n = static_cast<int64_t>(num);
            if (den == 1) {
                q = RATIONAL{n, 1};
                return true;
            }
            const int64_t g = std::gcd(n < 0 ? -n : n, den);
            q = RATIONAL{n / g, den / g};
            return true;
        }
        const __int128 a = num < 0 ? -num : num;
        const int64_t g = std::gcd(static_cast<int64_t>(a % den), den);
        const __int128 n = num / g;
        if (n > INT64_MAX || n < -INT64_MAX) return false;
        q = RATIONAL{static_cast<int64_t>(n), den / g};
        return true;
    }
    bool integer_conjugate(const Rational_Matrix& w, Rational_Matrix& c) const {
        if (w.rows() != 4 || w.cols() != 4) return false;
        int64_t r[3][3];
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j) {
                const RATIONAL& x = w(i, j);
                if (x.denominator <= 0 || x.denominator >= Limit || x.numerator <= -Limit || x.numerator >= Limit)
                    return false;
                if (i == 4 && !(x.denominator == 1 && x.numerator == (j == 4 ? 1 : 0))) return false;
                if (i < 4 && j < 4) {
                    if (x.denominator != 1) return false;
                    r[i - 1][j - 1] = x.numerator;
                }
            }
        // Entries below 2^20: the products below stay under 2^124.
        __int128 rt[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                __int128 v = 0;
                for (int k = 0; k < 3; ++k) v += static_cast<__int128>(r[i][k]) * t_[k][j];
                rt[i][j] = v;
            }
        c = Rational_Matrix(4, 4);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                __int128 v = 0;
                for (int k = 0; k < 3; ++k) v += u_[i][k] * rt[k][j];
                if (!reduced(v, ab_, c(i + 1, j + 1))) return false;
            }
        for (int i = 1; i <= 3; ++i) {
            RATIONAL v{0, 1};
            for (int k = 1; k <= 3; ++k) v = v + pinv_(i, k) * w(k, 4);
            c(i, 4) = v;
        }
        c(4, 4) = RATIONAL{1, 1};
        return true;
    }
};

// Set_Group_From_Generators on the texts of the operators ops (all of the
// form "x,y,z,+1": 4 x 4, integral rotation parts, last row 0 0 0 1), with
// the operators themselves: the generators it keeps are the first of each
// value modulo lattice translations other than the identity, read back as
// they were written, closed and ordered as it does. The symbols of the
// operators and the generator list are not made (the trial group needs
// neither). False, with gs untouched, for operators of any other form; the
// texts are then built as before.
bool rebuild_from_operators(const std::vector<SYMM_OPER_TYPE>& ops, SPG_TYPE& gs) {
    constexpr int d = 4;
    if (ops.empty()) return false;
    // Numbers of at most 9 digits (the reading of the usual form) and a
    // rotation part that is not singular (the reading refuses one).
    constexpr int64_t Digits_Limit = 1000000000;
    for (const SYMM_OPER_TYPE& o : ops) {
        if (o.mat.rows() != d || o.mat.cols() != d || (o.time_inv != 1 && o.time_inv != -1)) return false;
        int64_t w[3][3];
        for (int i = 1; i <= d; ++i)
            for (int j = 1; j <= d; ++j) {
                const RATIONAL& x = o.mat(i, j);
                if (x.denominator <= 0 || x.denominator >= Digits_Limit || x.numerator <= -Digits_Limit ||
                    x.numerator >= Digits_Limit)
                    return false;
                if (j < d && x.denominator != 1) return false;
                if (i == d && !(x.denominator == 1 && x.numerator == (j == d ? 1 : 0))) return false;
                if (i < d && j < d) w[i - 1][j - 1] = x.numerator;
            }
        const __int128 det = static_cast<__int128>(w[0][0]) * (static_cast<__int128>(w[1][1]) * w[2][2] - static_cast<__int128>(w[1][2]) * w[2][1]) -
                             static_cast<__int128>(w[0][1]) * (static_cast<__int128>(w[1][0]) * w[2][2] - static_cast<__int128>(w[1][2]) * w[2][0]) +
                             static_cast<__int128>(w[0][2]) * (static_cast<__int128>(w[1][0]) * w[2][1] - static_cast<__int128>(w[1][1]) * w[2][0]);
        if (det == 0) return false;
    }
    // The kept generators: the first of each value modulo lattice
    // translations, the identity left out, each as its text reads back (the
    // translations brought into [0, 1)); they follow the identity in all.
    using Key = std::array<int64_t, 25>;
    auto hash_of = [](const Key& k) {
        uint64_t h = 1469598103934665603ull;
        for (int64_t v : k) {
            h = (h ^ static_cast<uint64_t>(v)) * 0xbf58476d1ce4e5b9ull;
            h ^= h >> 31;
        }
        return h;
    };
    std::size_t slots = 64;
    while (slots < 2 * ops.size() + 2) slots *= 2;
    std::vector<int32_t> table(slots, -1);
    std::vector<Key> keys;
    keys.reserve(ops.size());
    std::vector<SYMM_OPER_TYPE> all;
    all.reserve(ops.size() + 1);
    all.emplace_back();
    Init_Symm_Oper(d, all.back());
    Rational_Matrix work;
    for (const SYMM_OPER_TYPE& o : ops) {
        work = o.mat;
        Reduce_Translation_Column(work);
        Key key{};
        key[0] = o.time_inv;
        bool identity = o.time_inv == 1;
        for (int i = 1; i < d; ++i)
            for (int j = 1; j <= d; ++j) {
                RATIONAL x = work(i, j);
                if (x.denominator <= 0) return false;
                if (x.denominator != 1) {
                    const int64_t g = std::gcd(x.numerator < 0 ? -x.numerator : x.numerator, x.denominator);
                    x.numerator /= g;
                    x.denominator /= g;
                }
                const std::size_t at = static_cast<std::size_t>(1 + 2 * (4 * (i - 1) + (j - 1)));
                key[at] = x.numerator;
                key[at + 1] = x.denominator;
                if (x.numerator != (i == j ? 1 : 0)) identity = false;
            }
        if (identity) continue;
        std::size_t at = hash_of(key) & (slots - 1);
        bool repeated = false;
        for (; table[at] >= 0; at = (at + 1) & (slots - 1))
            if (keys[static_cast<std::size_t>(table[at])] == key) {
                repeated = true;
                break;
            }
        if (repeated) continue;
        table[at] = static_cast<int32_t>(keys.size());
        keys.push_back(key);
        all.push_back(SYMM_OPER_TYPE{o.time_inv, 1, work});
    }

    Rational_Clear_Overflow();
    Clear_Error();
    Init_SpaceGroup(gs);
    gs.inv.clear();
    gs.lat_tr.clear();
    gs.alat_tr.clear();
    int32_t multip = 0;
    Get_OPS_from_Generators(static_cast<int32_t>(all.size()), all, multip, nullptr, Max_Order);
    if (Lib_Error.ierr != 0) return false;
    int32_t centred = 1, anticentred = 1, numops = 0, num_lat = 0, num_alat = 0, mag_type = 1;
    std::vector<RATIONAL> centre, anticentre;
    Rational_Matrix ltr(d - 1, multip), altr(d - 1, multip);
    Reorder_Operators(multip, std::span<SYMM_OPER_TYPE>(all.data(), static_cast<std::size_t>(multip)), centred, centre,
                      anticentred, anticentre, numops, num_lat, num_alat, ltr, altr, mag_type);
    if (Lib_Error.ierr != 0 || Rational_Clear_Overflow()) return false;
    gs.multip = multip;
    gs.d = d;
    all.resize(static_cast<std::size_t>(multip));
    gs.op = std::move(all);
    gs.symb_op.assign(static_cast<std::size_t>(multip), std::string());
    gs.numops = numops;
    gs.centred = centred;
    gs.anticentred = anticentred;
    gs.mag_type = mag_type;
    gs.num_lat = num_lat;
    gs.num_alat = num_alat;
    gs.centre_coord = centre;
    gs.anticentre_coord = anticentre;
    if (num_lat > 0) {
        gs.lat_tr = Rational_Matrix(d - 1, num_lat);
        for (int i = 1; i <= d - 1; ++i)
            for (int j = 1; j <= num_lat; ++j) gs.lat_tr(i, j) = ltr(i, j);
    }
    if (num_alat > 0) {
        gs.alat_tr = Rational_Matrix(d - 1, num_alat);
        for (int i = 1; i <= d - 1; ++i)
            for (int j = 1; j <= num_alat; ++j) gs.alat_tr(i, j) = altr(i, j);
    }
    return true;
}

}  // namespace

void Match_Shubnikov_Group(SPG_TYPE& g, Mat_View<const RATIONAL> p, Mat_View<const RATIONAL> m) {
    if (g.d != 4) {
        Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: Group dimension different from 4.");
        return;
    }
    if (!mdb_loaded()) {
        Read_Magnetic_Data();
        if (Lib_Error.ierr != 0) return;
    }
    const std::string_view lc = Trim_Right(g.laue);
    Range range;
    if (!candidate_range(lc, range)) {
        Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: Unknown Laue class");
        return;
    }
    if (Debug_Print)
        std::printf("         => Matching representation against standard %s magnetic groups...\n", range.system);

    // Point operators of the crystal system.
    const int npoint = range.hexagonal ? Mdb_Num_Hex : Mdb_Num_Nonhex;
    std::vector<std::array<int, 9>> point_ops(static_cast<std::size_t>(npoint));
    for (int n = 1; n <= npoint; ++n)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                point_ops[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(3 * (i - 1) + (j - 1))] =
                    range.hexagonal ? mdb_hex_mat(i, j, n) : mdb_nonhex_mat(i, j, n);

    std::vector<Rational_Matrix> settings;
    int32_t k = 0;
    Get_Setting_Matrices(g.laue, settings, k);
    settings.resize(static_cast<std::size_t>(k));
    const Rational_Matrix pm = Rational_MatMul(p, m);
    add_missing_settings(g, lc, pm, settings);
    k = static_cast<int32_t>(settings.size());

    // The group rebuilt in every setting from all its operators.
    std::vector<Trial> trials(static_cast<std::size_t>(k));
    std::vector<SYMM_OPER_TYPE> conj;
    std::vector<std::string> texts;
    for (int s = 1; s <= k; ++s) {
        Trial& tr = trials[static_cast<std::size_t>(s - 1)];
        tr.t = Rational_MatMul(pm, settings[static_cast<std::size_t>(s - 1)]);
        Rational_Matrix ts = Rational_Matrix::identity(4);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) ts(i, j) = tr.t(i, j);
        const Rational_Matrix tsinv = Rational_Inverse_Matrix(ts);
        conj.resize(static_cast<std::size_t>(std::max(g.multip, 0)));
        const Conjugation conjugate(ts, tsinv);
        for (int i = 1; i <= g.multip; ++i) {
            const SYMM_OPER_TYPE& op = g.op[static_cast<std::size_t>(i - 1)];
            SYMM_OPER_TYPE& c = conj[static_cast<std::size_t>(i - 1)];
            c.mat = conjugate(op.mat);
            c.time_inv = op.time_inv;
        }
        // The lattice of G in the trial basis: a basis vector of G whose
        // coordinates there are not integral is a centring translation of the
        // trial cell (a primitive rhombohedral group seen on hexagonal axes),
        // which the conjugated operators alone would not give.
        for (int j = 1; j <= 3; ++j) {
            Rational_Matrix lt = Rational_Matrix::identity(4);
            bool integral = true;
            for (int i = 1; i <= 3; ++i) {
                lt(i, 4) = Rational_Mod_One(tsinv(i, j));
                if (lt(i, 4).numerator != 0) integral = false;
            }
            if (!integral) conj.push_back(SYMM_OPER_TYPE{1, 1, lt});
        }
        // Wrapped arithmetic labels nothing; the rebuild below would clear
        // the flag that tells it.
        if (Rational_Overflow_Raised()) {
            Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: overflow of the 64-bit rational range");
            return;
        }
        // The rebuild sets every field but the magnetic flag, which it keeps.
        tr.gs = SPG_TYPE{};
        tr.gs.magnetic = g.magnetic;
        if (!rebuild_from_operators(conj, tr.gs)) {
            // Operators of another form go through their texts.
            texts.clear();
            for (const SYMM_OPER_TYPE& c : conj) texts.push_back(Get_Symb_From_Mat(c.mat, "xyz", c.time_inv));
            tr.gs = g;
            Set_Group_From_Generators(texts, tr.gs);
        }
        if (Lib_Error.ierr != 0) return;  // a group that cannot be rebuilt cannot be matched
        tr.gs.laue = g.laue;
        tr.gs.pg = g.pg;
    }

    // Point-operator numbers.
    for (Trial& tr : trials) {
        tr.point.assign(static_cast<std::size_t>(tr.gs.multip), 0);
        for (int i = 1; i <= tr.gs.multip; ++i) {
            const int j = point_number(tr.gs.op[static_cast<std::size_t>(i - 1)], point_ops);
            if (j == 0) {
                Set_Error_Msg(1,
                              "Match_Shubnikov_Group@SPACEG: A symmetry operation of the group cannot be matched "
                              "against tabulated symmetry operations");
                return;
            }
            tr.point[static_cast<std::size_t>(i - 1)] = j;
        }
    }

    // Magnetic lattice codes; a triclinic anti-translation is always "S".
    for (Trial& tr : trials) {
        Get_Magnetic_Lattice_Type(tr.gs);
        tr.lat0 = code_char(tr.gs.shu_lat[0]);
        tr.lat1 = code_char(tr.gs.shu_lat[1]);
        if (lc == "-1" && tr.lat1 != ' ') tr.lat1 = 'S';
    }

    // Generators and their positions (the last equal operator).
    for (Trial& tr : trials) {
        std::array<SYMM_OPER_TYPE, 3> by_class{};
        int32_t ngen = 0;
        Get_Generators(g.laue, tr.gs.multip, tr.gs.op, by_class, ngen);
        tr.gen.assign(by_class.begin(), by_class.begin() + std::clamp(ngen, 0, 3));
        complete_generators(tr.gs, tr.gen);
        ngen = static_cast<int32_t>(tr.gen.size());
        tr.gen_pos.assign(tr.gen.size(), 0);
        for (int q = 0; q < ngen; ++q) {
            int pos = 0;
            for (int i = 1; i <= tr.gs.multip; ++i)
                if (Equal_Symm_Oper(tr.gs.op[static_cast<std::size_t>(i - 1)], tr.gen[static_cast<std::size_t>(q)]))
                    pos = i;
            if (pos == 0) {
                Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: Generator cannot be mapped.");
                return;
            }
            tr.gen_pos[static_cast<std::size_t>(q)] = pos;
        }
    }

    // Primitive bases; a setting without one is dropped, and its report with it.
    for (Trial& tr : trials) {
        tr.ps = Get_P_Matrix(tr.gs);
        if (Lib_Error.ierr != 0) {
            tr.valid = false;
            Clear_Error();
        }
    }

    const int32_t nops = g.multip / (g.num_lat + 1);
    std::vector<SYMM_OPER_TYPE> tgen;
    std::array<RATIONAL, 3> shift{};
    int matched = 0, matched_setting = 0;
    for (int n = range.first; n <= range.last && matched == 0; ++n) {
        if (mdb_mag_type(n) != g.mag_type || mdb_nops(n) != nops) continue;
        const std::string bns = mdb_bns_symb(n);
        const char tab0 = bns.empty() ? ' ' : bns[0];
        const char tab1 = bns.size() > 2 && bns[1] == '_' ? bns[2] : ' ';
        const int ntab = mdb_nops(n);
        for (int s = 1; s <= k; ++s) {
            Trial& tr = trials[static_cast<std::size_t>(s - 1)];
            if (!tr.valid || tr.lat0 != tab0 || tr.lat1 != tab1) continue;
            const int ngen = static_cast<int>(tr.gen.size());
            tgen.resize(tr.gen.size());
            int found = 0;
            for (int q = 0; q < ngen; ++q) {
                const SYMM_OPER_TYPE& gq = tr.gen[static_cast<std::size_t>(q)];
                const int c = tr.point[static_cast<std::size_t>(tr.gen_pos[static_cast<std::size_t>(q)] - 1)];
                for (int r = 1; r <= ntab; ++r) {
                    if (mdb_op_point(r, n) != c || mdb_op_tinv(r, n) != gq.time_inv) continue;
                    SYMM_OPER_TYPE& t = tgen[static_cast<std::size_t>(q)];
                    t = gq;
                    const int32_t den = mdb_op_den(r, n);
                    for (int i = 1; i <= 3; ++i) t.mat(i, 4) = Rational_Set_Int(mdb_op_trn(i, r, n), den);
                    ++found;
                    break;
                }
            }
            if (found < ngen) continue;
            if (Debug_Print)
                std::printf("            Trying to match magnetic space group %s, setting %d", bns.c_str(), s);
            bool ok = false;
            // The partners have the rotations of the generators: the
            // equations of the trial serve every candidate.
            const std::span<const SYMM_OPER_TYPE> gens(tr.gen.data(), static_cast<std::size_t>(ngen));
            if (!tr.origin_ready) {
                Prepare_Origin_Equations(ngen, gens, tr.ps, tr.origin);
                tr.origin_ready = true;
            }
            Solve_Origin_Shift(tr.origin, gens, std::span<const SYMM_OPER_TYPE>(tgen.data(), static_cast<std::size_t>(ngen)),
                               shift, ok);
            if (ok) ok = carries_every_operator(tr, n, shift);
            if (ok) {
                matched = n;
                matched_setting = s;
                break;
            }
            if (Debug_Print) std::printf("        Failed\n");
        }
    }
    if (matched == 0) {
        Set_Error_Msg(1, "Match_Shubnikov_Group@SPACEG: Unable to indentify the magnetic group");
        return;
    }

    if (Debug_Print) std::printf("        Done!\n");
    const Trial& tr = trials[static_cast<std::size_t>(matched_setting - 1)];
    const std::vector<RATIONAL> origin = Rational_MatVec(tr.t, shift);
    // The "abc" text lists the columns of its matrix, the new basis vectors:
    // the transformation itself is written (its transpose would name other
    // vectors whenever P M S is not symmetric).
    Rational_Matrix x = Rational_Matrix::identity(4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) x(i, j) = tr.t(i, j);
        x(i, 4) = origin[static_cast<std::size_t>(i - 1)];
    }
    // The setting text is kept whole.
    const std::string setting(Trim_Right(Get_Symb_From_Mat(x, "abc")));
    if (Debug_Print) std::printf("            Original setting --> Standard magnetic setting: %s\n", setting.c_str());

    const int n = matched;
    g.bns_symb = Padded_Text(mdb_bns_symb(n), Mdb_Symb_Len);
    g.og_symb = Padded_Text(mdb_og_symb(n), Mdb_Symb_Len);
    g.bns_num = Padded_Text(mdb_bns_num(n), Mdb_Num_Len);
    g.og_num = Padded_Text(mdb_og_num(n), Mdb_Num_Len);
    g.numshu = n;
    g.mat2std_shu = setting;
    g.mat_from_std = Inverse_Setting_Symbol(setting, 4);

    Set_Magnetic_Spg_Table();
    const int row = BNS_to_OG(n);
    g.uni = std::string(Magnetic_Spg_Table(row).padded(Mag_Field::uni));
    std::string number = std::to_string(row);
    if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
    if (g.uni_num.size() < 4) g.uni_num.resize(4, ' ');
    g.uni_num.replace(0, 4, number);
    std::fill(g.uni_num.begin() + 4, g.uni_num.end(), ' ');
    // A complete match is a success, whatever the routines on the way left.
    Clear_Error();
}

}  // namespace vtlo
