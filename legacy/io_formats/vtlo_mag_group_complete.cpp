// A magnetic space group completed from the flat operator list a magnetic CIF
// gives: ordering, lattice and anti-lattice translations, centre of
// symmetry, reduced set, count check and the rebuilt operator list.
#include <array>
#include <cmath>
#include <map>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_legacy_symmetry_symbols.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "legacy/io_formats/vtlo_magnetic_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Set_Format_Error;

constexpr float Null_Size = 1.0e-4f;

// The sum of the magnitudes of the components.
float Translation_Size(const Legacy_Tr& t) { return std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]); }

bool Null_Translation(const Legacy_Tr& t) { return Translation_Size(t) < Null_Size; }

// The nearest integer to a time reversal, halves away from zero; a value that
// is not finite (or far out of range) counts as 0.
int32_t Reversal_Sign(float phas) {
    if (!std::isfinite(phas) || std::fabs(phas) > 1.0e6f) return 0;
    return static_cast<int32_t>(std::lround(phas));
}

Legacy_Rot Scaled_Identity(int32_t s) {
    Legacy_Rot r{};
    for (int i = 1; i <= 3; ++i) r(i, i) = s;
    return r;
}

Legacy_Rot Negated(const Legacy_Rot& r) {
    Legacy_Rot m{};
    for (std::size_t k = 0; k < 9; ++k) m.e[k] = -r.e[k];
    return m;
}

bool Equal_Rot(const Legacy_Rot& a, const Legacy_Rot& b) {
    const int32_t n = 3;
    return Legacy_Equal_Matrix_I(a.view(), b.view(), n);
}

Legacy_Tr Sum(const Legacy_Tr& a, const Legacy_Tr& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// A growable list of translation vectors, 3 reals per vector.
struct Vector_List {
    std::vector<float> flat;
    int32_t Count() const { return static_cast<int32_t>(flat.size() / 3); }
    void Append(const Legacy_Tr& t) { flat.insert(flat.end(), t.begin(), t.end()); }
    Legacy_Tr At(int32_t k) const {
        const std::size_t o = static_cast<std::size_t>(k - 1) * 3;
        return {flat[o], flat[o + 1], flat[o + 2]};
    }
    // t is integral or differs from one of the vectors by an integral vector.
    bool Holds_Lattice_Vector(const Legacy_Tr& t) const {
        int32_t index = 0;
        const vtlo::Mat_View<const float> view = vtlo::Col_View<const float>(flat.data(), 3, Count());
        return Legacy_Lattice_Trans_Index(t, view, Count(), index);
    }
};

// The four entries of one operator, moved together.
struct Operator_Entry {
    vtlo::Fixed_String symbol{40};
    SYM_OPER_TYPE op;
    vtlo::Fixed_String msymbol{40};
    MSYM_OPER_TYPE mop;
};

Operator_Entry Take(const MAGNETIC_SPACE_GROUP_TYPE& g, int32_t i) {
    Operator_Entry e;
    e.symbol = g.symop_symbol(i).View();
    e.op = g.sym_op(i);
    e.msymbol = g.msymop_symbol(i).View();
    e.mop = g.msym_op(i);
    return e;
}

void Put(MAGNETIC_SPACE_GROUP_TYPE& g, int32_t i, const Operator_Entry& e) {
    g.symop_symbol(i) = e.symbol.View();
    g.sym_op(i) = e.op;
    g.msymop_symbol(i) = e.msymbol.View();
    g.msym_op(i) = e.mop;
}

// Operator 1 (or 2) replaced by an exact operator of rotation s I, null
// translation and time reversal t, its former entries moved to position j.
void Place_Exact(MAGNETIC_SPACE_GROUP_TYPE& g, int32_t target, int32_t j, int32_t s, float t,
                 std::string_view symbol, std::string_view msymbol) {
    Put(g, j, Take(g, target));
    Operator_Entry e;
    e.op.rot = Scaled_Identity(s);
    e.op.tr = Legacy_Tr{};
    e.mop.rot = Scaled_Identity(s);
    e.mop.phas = t;
    e.symbol = symbol;
    e.msymbol = msymbol;
    Put(g, target, e);
}

// Vector tests the pairwise search may make: a group of 3072 operators, 48
// rotations in a cell of 64 pure translations, needs about 12 million.
constexpr int64_t Max_Pair_Search_Work = 20000000;

// Pairs i < j (i from 2) the search tests for a live operator j: those of
// equal rotation and, with -1 at the origin, of opposite rotation.
int64_t Pair_Search_Work(const MAGNETIC_SPACE_GROUP_TYPE& g, int32_t n, const std::vector<bool>& eliminated,
                         bool at_origin) {
    std::map<std::array<int32_t, 9>, int64_t> earlier;
    int64_t pairs = 0;
    for (int32_t j = 2; j <= n; ++j) {
        const std::array<int32_t, 9>& key = g.sym_op(j).rot.e;
        if (!eliminated[static_cast<std::size_t>(j)]) {
            auto same = earlier.find(key);
            if (same != earlier.end()) pairs += same->second;
            if (at_origin) {
                std::array<int32_t, 9> minus{};
                for (std::size_t k = 0; k < 9; ++k) minus[k] = -key[k];
                auto opposite = earlier.find(minus);
                if (opposite != earlier.end()) pairs += opposite->second;
            }
        }
        ++earlier[key];
    }
    return pairs;
}

}  // namespace

void Complete_MagGroup_From_MCIF(MAGNETIC_SPACE_GROUP_TYPE& group) {
    MAGNETIC_SPACE_GROUP_TYPE& g = group;
    const int32_t n = g.multiplicity;
    if (n < 1 || g.sym_op.Size() < n || g.msym_op.Size() < n || g.symop_symbol.Size() < n ||
        g.msymop_symbol.Size() < n) {
        Set_Format_Error(" Wrong number of operators in the magnetic group: " + vtlo::Fmt("(i0)", n));
        return;
    }
    const Legacy_Rot identity = Scaled_Identity(1);
    const Legacy_Rot minus_identity = Scaled_Identity(-1);

    // Start and sort by translation size.
    g.magnetic_type = 1;
    std::vector<bool> eliminated(static_cast<std::size_t>(n) + 1, false);
    Vector_List centrings;
    Vector_List anti_centrings;
    {
        std::vector<float> keys(static_cast<std::size_t>(n));
        std::vector<int32_t> order(static_cast<std::size_t>(n));
        for (int32_t i = 1; i <= n; ++i) keys[static_cast<std::size_t>(i - 1)] = Translation_Size(g.sym_op(i).tr);
        Legacy_SORT_R(vtlo::Vec_View<const float>(keys), n, vtlo::Vec_View<int32_t>(order));
        std::vector<Operator_Entry> sorted;
        sorted.reserve(static_cast<std::size_t>(n));
        for (int32_t i = 1; i <= n; ++i) sorted.push_back(Take(g, order[static_cast<std::size_t>(i - 1)]));
        for (int32_t i = 1; i <= n; ++i) Put(g, i, sorted[static_cast<std::size_t>(i - 1)]);
    }

    // Identity first: rotation I, null translation and time reversal +1.
    auto is_identity = [&](int32_t i) {
        return Equal_Rot(g.sym_op(i).rot, identity) && Null_Translation(g.sym_op(i).tr) &&
               Reversal_Sign(g.msym_op(i).phas) == 1;
    };
    if (!is_identity(1)) {
        int32_t found = 0;
        for (int32_t j = 2; j <= n && found == 0; ++j)
            if (is_identity(j)) found = j;
        if (found == 0) {
            Set_Format_Error("The identity operator is not provided in the mCIF file");
            return;
        }
        Place_Exact(g, 1, found, 1, 1.0f, "x,y,z", "mx,my,mz");
    }

    // The time-reversed inversion at the origin second.
    for (int32_t j = 2; j <= n; ++j) {
        if (Equal_Rot(g.sym_op(j).rot, minus_identity) && Null_Translation(g.sym_op(j).tr) &&
            g.msym_op(j).phas < 0.0f) {
            Place_Exact(g, 2, j, -1, -1.0f, "-x,-y,-z", "-mx,-my,-mz");
            break;
        }
    }
    io_formats_error = false;

    // Pure translations, with and without time reversal.
    for (int32_t i = 2; i <= n; ++i) {
        const int32_t s = Reversal_Sign(g.msym_op(i).phas);
        if (s < 0) g.magnetic_type = 3;
        if (Equal_Rot(g.sym_op(i).rot, identity)) {
            if (s == 1) centrings.Append(g.sym_op(i).tr);
            else anti_centrings.Append(g.sym_op(i).tr);
            eliminated[static_cast<std::size_t>(i)] = true;
        }
    }

    // Lattice records.
    const int32_t c = centrings.Count();
    g.lattice_trans.Deallocate();
    g.lattice_trans.Allocate(3, c + 1, 0.0f);
    for (int32_t k = 1; k <= c; ++k) {
        const Legacy_Tr t = centrings.At(k);
        for (int r = 1; r <= 3; ++r) g.lattice_trans(r, k + 1) = t[static_cast<std::size_t>(r - 1)];
    }
    g.num_lattice = c + 1;
    const int32_t a = anti_centrings.Count();
    bool grey = false;
    if (a > 0) {
        g.magnetic_type = 4;
        g.anti_lattice_trans.Deallocate();
        g.anti_lattice_trans.Allocate(3, a, 0.0f);
        for (int32_t k = 1; k <= a; ++k) {
            const Legacy_Tr t = anti_centrings.At(k);
            for (int r = 1; r <= 3; ++r) g.anti_lattice_trans(r, k) = t[static_cast<std::size_t>(r - 1)];
            if (Null_Translation(t)) grey = true;
        }
        // Time reversal alone (a null anti-translation): a grey group.
        if (grey) g.magnetic_type = 2;
    }
    g.num_anti_lattice = a;

    // Inversions, plain and time-reversed.
    std::vector<int32_t> plain;
    std::vector<int32_t> reversed;
    for (int32_t i = 2; i <= n; ++i) {
        if (!Equal_Rot(g.sym_op(i).rot, minus_identity)) continue;
        if (Reversal_Sign(g.msym_op(i).phas) == 1) plain.push_back(i);
        else reversed.push_back(i);
    }
    int32_t inversion = 0;
    bool at_origin = false;
    int32_t centric_factor = 1;
    Legacy_Tr first_plain_tr{};
    if (!plain.empty()) {
        inversion = plain.front();
        first_plain_tr = g.sym_op(inversion).tr;
        for (int32_t p : plain) {
            if (Null_Translation(g.sym_op(p).tr)) {
                inversion = p;
                at_origin = true;
                centric_factor = 2;
                eliminated[static_cast<std::size_t>(p)] = true;
                break;
            }
        }
    }
    const Legacy_Tr inversion_tr = inversion > 0 ? g.sym_op(inversion).tr : Legacy_Tr{};
    for (int32_t r : reversed) {
        const Legacy_Tr& t = g.sym_op(r).tr;
        if (!Null_Translation(t)) {
            if (centrings.Holds_Lattice_Vector(t) || anti_centrings.Holds_Lattice_Vector(t))
                eliminated[static_cast<std::size_t>(r)] = true;
        } else if (grey && at_origin) {
            // In a grey group -1' at the origin is -1 followed by time reversal.
            eliminated[static_cast<std::size_t>(r)] = true;
        }
    }

    // Operators equivalent to an earlier one by a centring, an anti-centring
    // or the inversion at the origin. Each pair of equal (or, with -1 at the
    // origin, opposite) rotations costs a search of the pure translations; a
    // list that would need more vector tests than any group's is refused
    // before the search.
    if (Pair_Search_Work(g, n, eliminated, at_origin) * (centrings.Count() + anti_centrings.Count()) >
        Max_Pair_Search_Work) {
        Set_Format_Error(" Too many operators to complete the magnetic group: " + vtlo::Fmt("(i0)", n));
        return;
    }
    for (int32_t i = 2; i <= n - 1; ++i) {
        const SYM_OPER_TYPE& oi = g.sym_op(i);
        const Legacy_Rot minus_i = Negated(oi.rot);
        const int32_t si = Reversal_Sign(g.msym_op(i).phas);
        for (int32_t j = i + 1; j <= n; ++j) {
            if (eliminated[static_cast<std::size_t>(j)]) continue;
            const SYM_OPER_TYPE& oj = g.sym_op(j);
            if (Equal_Rot(oj.rot, oi.rot)) {
                const Legacy_Tr t = {oj.tr[0] - oi.tr[0], oj.tr[1] - oi.tr[1], oj.tr[2] - oi.tr[2]};
                if (centrings.Holds_Lattice_Vector(t) || anti_centrings.Holds_Lattice_Vector(t))
                    eliminated[static_cast<std::size_t>(j)] = true;
            }
            if (!eliminated[static_cast<std::size_t>(j)] && at_origin && Equal_Rot(oj.rot, minus_i)) {
                const Legacy_Tr t = {inversion_tr[0] - oj.tr[0] - oi.tr[0], inversion_tr[1] - oj.tr[1] - oi.tr[1],
                                     inversion_tr[2] - oj.tr[2] - oi.tr[2]};
                const bool same = Reversal_Sign(g.msym_op(j).phas) == si;
                if (same ? centrings.Holds_Lattice_Vector(t) : anti_centrings.Holds_Lattice_Vector(t))
                    eliminated[static_cast<std::size_t>(j)] = true;
            }
        }
    }

    // Reduced set and the count check.
    std::vector<int32_t> reduced;
    for (int32_t i = 1; i <= n; ++i)
        if (!eliminated[static_cast<std::size_t>(i)]) reduced.push_back(i);
    const int32_t m = static_cast<int32_t>(reduced.size());
    const int64_t expected = (static_cast<int64_t>(g.num_lattice) + g.num_anti_lattice) * centric_factor * m;
    if (expected != n) {
        Set_Format_Error(" Warning! Multip=" + vtlo::Fmt("(i4)", n) + " Calculated Multip: " +
                         vtlo::Fmt("(i4)", expected));
        return;
    }
    for (int32_t k = 1; k <= m; ++k) {
        const int32_t from = reduced[static_cast<std::size_t>(k - 1)];
        g.sym_op(k) = g.sym_op(from);
        g.msym_op(k) = g.msym_op(from);
    }
    g.num_ops = m;

    // Centre of symmetry; with -1 at the origin the inversion images follow.
    int32_t built = m;
    if (at_origin) {
        g.centre_text = "Centric (-1 at origin)";
        g.centred = 2;
        for (int32_t k = 1; k <= m; ++k) {
            g.sym_op(m + k).rot = Negated(g.sym_op(k).rot);
            const Legacy_Tr& t = g.sym_op(k).tr;
            g.sym_op(m + k).tr = Legacy_Reduce_Mod_Lattice(Legacy_Tr{-t[0], -t[1], -t[2]});
            g.msym_op(m + k) = g.msym_op(k);
        }
        built = 2 * m;
    } else if (!plain.empty()) {
        g.centre_text = "Centric (-1 not at origin)";
        g.centred = 0;
        g.centre_coord = {0.5f * first_plain_tr[0], 0.5f * first_plain_tr[1], 0.5f * first_plain_tr[2]};
    } else {
        g.centre_text = "Acentric";
        g.centred = 1;
    }

    // Blocks of the anti-translations (moment part and time reversal
    // negated), then of the centrings.
    int32_t next = built;
    for (int32_t k = 1; k <= g.num_anti_lattice; ++k) {
        const Legacy_Tr v = {g.anti_lattice_trans(1, k), g.anti_lattice_trans(2, k), g.anti_lattice_trans(3, k)};
        for (int32_t l = 1; l <= built; ++l) {
            ++next;
            g.sym_op(next).rot = g.sym_op(l).rot;
            g.sym_op(next).tr = Legacy_Reduce_Mod_Lattice(Sum(v, g.sym_op(l).tr));
            g.msym_op(next).rot = Negated(g.msym_op(l).rot);
            g.msym_op(next).phas = -g.msym_op(l).phas;
        }
    }
    for (int32_t k = 2; k <= g.num_lattice; ++k) {
        const Legacy_Tr v = {g.lattice_trans(1, k), g.lattice_trans(2, k), g.lattice_trans(3, k)};
        for (int32_t l = 1; l <= built; ++l) {
            ++next;
            g.sym_op(next).rot = g.sym_op(l).rot;
            g.sym_op(next).tr = Legacy_Reduce_Mod_Lattice(Sum(g.sym_op(l).tr, v));
            g.msym_op(next) = g.msym_op(l);
        }
    }

    // The texts of every operator from its blank-separated form.
    vtlo::Fixed_String text(132);  // the whole long form
    for (int32_t i = 1; i <= n; ++i) {
        Legacy_Magnetic_Op_String(g.sym_op(i).rot, g.msym_op(i).rot, g.sym_op(i).tr, text, true);
        const std::string_view whole = text.View();
        const std::size_t blank = whole.find(' ');
        g.symop_symbol(i) = whole.substr(0, blank);
        std::string_view rest = blank == std::string_view::npos ? std::string_view{} : whole.substr(blank);
        rest = vtlo::Trim_Left(rest);
        g.msymop_symbol(i) = rest.substr(0, rest.find(' '));
    }
}

}  // namespace vtlo_legacy
