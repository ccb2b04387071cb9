// The checks the older generation's tests and fuzz targets make of every
// group a reader or the space-group constructor accepts: it holds each
// operator once, no two of its operators equal modulo lattice translations,
// and it is a group, the product of every two of its operators among them
// modulo lattice translations; and of a magnetic group, the same of its
// lattice points and operators with their time reversals.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"

namespace test_support {

inline bool Legacy_Operators_Distinct(const vtlo_legacy::SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = i + 1; j <= n; ++j) {
            const vtlo_legacy::SYM_OPER_TYPE& a = g.symop(i);
            const vtlo_legacy::SYM_OPER_TYPE& b = g.symop(j);
            if (!(a.rot == b.rot)) continue;
            bool same = true;
            for (std::size_t k = 0; k < 3 && same; ++k) {
                const double d = static_cast<double>(a.tr[k]) - static_cast<double>(b.tr[k]);
                same = std::fabs(d - std::nearbyint(d)) < 1.0e-3;
            }
            if (same) return false;
        }
    return true;
}

// Whether the operator list of the record (its multip operators, centring
// copies included) is closed under products modulo lattice translations.
// Translations are compared in 1/1200 of a period, finer than any a group
// holds.
inline bool Legacy_Operators_Closed(const vtlo_legacy::SPACE_GROUP_TYPE& g) {
    const int32_t n = g.symop.Allocated() ? std::min(g.multip, g.symop.Size()) : 0;
    using Key = std::array<long, 12>;
    auto key = [](const std::array<int32_t, 9>& r, const std::array<double, 3>& t) {
        Key k{};
        for (std::size_t i = 0; i < 9; ++i) k[i] = r[i];
        for (std::size_t i = 0; i < 3; ++i) {
            const double f = t[i] - std::floor(t[i]);
            k[9 + i] = std::lround(f * 1200.0) % 1200;
        }
        return k;
    };
    auto rows = [](const vtlo_legacy::SYM_OPER_TYPE& o) {
        std::array<int32_t, 9> r{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) r[static_cast<std::size_t>((i - 1) * 3 + (j - 1))] = o.rot(i, j);
        return r;
    };
    std::vector<Key> keys;
    for (int32_t i = 1; i <= n; ++i) {
        const vtlo_legacy::SYM_OPER_TYPE& o = g.symop(i);
        keys.push_back(key(rows(o), {o.tr[0], o.tr[1], o.tr[2]}));
    }
    std::sort(keys.begin(), keys.end());
    for (int32_t i = 1; i <= n; ++i)
        for (int32_t j = 1; j <= n; ++j) {
            const vtlo_legacy::SYM_OPER_TYPE& a = g.symop(i);
            const vtlo_legacy::SYM_OPER_TYPE& b = g.symop(j);
            std::array<int32_t, 9> r{};
            std::array<double, 3> t{};
            for (int u = 1; u <= 3; ++u) {
                double v = a.tr[static_cast<std::size_t>(u - 1)];
                for (int w = 1; w <= 3; ++w) {
                    int32_t e = 0;
                    for (int q = 1; q <= 3; ++q) e += a.rot(u, q) * b.rot(q, w);
                    r[static_cast<std::size_t>((u - 1) * 3 + (w - 1))] = e;
                    v += a.rot(u, w) * static_cast<double>(b.tr[static_cast<std::size_t>(w - 1)]);
                }
                t[static_cast<std::size_t>(u - 1)] = v;
            }
            if (!std::binary_search(keys.begin(), keys.end(), key(r, t))) return false;
        }
    return true;
}

// Why the lattice points and operators of a magnetic group are no group, or
// an empty text: its lattice points each once and closed under sums; its
// operators, each with a time reversal of +1 or -1 and a moment part of
// the rotation times it and the sign of its determinant, every one shifted
// by each lattice point among them and met once, so that the multiplicity is
// the lattice count times the operators modulo the lattice; the rotations of
// those keep the lattice and their products are among the operators.
// Translations are the same when each component is within 1e-3 modulo 1
// (distinct lattice points of a cell of at most 192 differ by 1/192 in some
// component); products are formed in double precision.
inline std::string Legacy_Magnetic_Group_Fault(const vtlo_legacy::MAGNETIC_SPACE_GROUP_TYPE& g) {
    using Tr = std::array<double, 3>;
    auto same = [](const Tr& a, const Tr& b) {
        for (std::size_t i = 0; i < 3; ++i) {
            const double d = a[i] - b[i];
            if (!(std::fabs(d - std::nearbyint(d)) < 1.0e-3)) return false;
        }
        return true;
    };
    const int32_t L = g.num_lattice, m = g.multiplicity;
    if (L < 1 || g.lattice_trans.Cols() != L || m < 1 || g.sym_op.Size() != m || g.msym_op.Size() != m)
        return "counts other than the arrays hold";
    std::vector<Tr> lattice;
    for (int32_t c = 1; c <= L; ++c) lattice.push_back({g.lattice_trans(1, c), g.lattice_trans(2, c), g.lattice_trans(3, c)});
    auto on_lattice = [&](const Tr& v) {
        for (const Tr& w : lattice)
            if (same(v, w)) return true;
        return false;
    };
    if (!same(lattice[0], Tr{})) return "a first lattice point that is not null";
    for (std::size_t a = 0; a < lattice.size(); ++a)
        for (std::size_t b = a + 1; b < lattice.size(); ++b)
            if (same(lattice[a], lattice[b])) return "two lattice points equal";
    for (const Tr& a : lattice)
        for (const Tr& b : lattice)
            if (!on_lattice({a[0] + b[0], a[1] + b[1], a[2] + b[2]})) return "lattice points that do not close";
    struct Op {
        std::array<int64_t, 10> kind;  // rotation by rows, time reversal
        Tr t;
    };
    std::vector<Op> ops;
    for (int32_t k = 1; k <= m; ++k) {
        const vtlo_legacy::SYM_OPER_TYPE& o = g.sym_op(k);
        const vtlo_legacy::MSYM_OPER_TYPE& mo = g.msym_op(k);
        Op op{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) op.kind[static_cast<std::size_t>((i - 1) * 3 + (j - 1))] = o.rot(i, j);
        if (mo.phas != 1.0f && mo.phas != -1.0f) return "a time reversal other than +1 or -1";
        op.kind[9] = mo.phas > 0.0f ? 1 : -1;
        const auto& r = op.kind;
        const int64_t det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                            r[2] * (r[3] * r[7] - r[4] * r[6]);
        if (det != 1 && det != -1) return "a rotation of determinant other than +1 or -1";
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                if (mo.rot(i, j) != det * op.kind[9] * o.rot(i, j)) return "a moment part other than the rotation's";
        op.t = {o.tr[0], o.tr[1], o.tr[2]};
        ops.push_back(op);
    }
    std::map<std::array<int64_t, 10>, std::vector<std::size_t>> by_kind;
    for (std::size_t k = 0; k < ops.size(); ++k) by_kind[ops[k].kind].push_back(k);
    auto find = [&](const std::array<int64_t, 10>& kind, const Tr& t) {
        const auto it = by_kind.find(kind);
        if (it != by_kind.end())
            for (std::size_t k : it->second)
                if (same(ops[k].t, t)) return static_cast<int64_t>(k);
        return int64_t{-1};
    };
    std::vector<char> met(ops.size(), 0);
    std::vector<std::size_t> reps;
    for (std::size_t k = 0; k < ops.size(); ++k) {
        if (met[k]) continue;
        reps.push_back(k);
        for (const Tr& w : lattice) {
            const int64_t j = find(ops[k].kind, {ops[k].t[0] + w[0], ops[k].t[1] + w[1], ops[k].t[2] + w[2]});
            if (j < 0 || met[static_cast<std::size_t>(j)]) return "operators missing or repeated modulo the lattice";
            met[static_cast<std::size_t>(j)] = 1;
        }
    }
    if (static_cast<int64_t>(reps.size()) * L != m) return "a multiplicity other than the lattice count times the operators";
    for (std::size_t a : reps) {
        const auto& r = ops[a].kind;
        for (const Tr& w : lattice) {
            Tr v{};
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) v[i] += static_cast<double>(r[i * 3 + j]) * w[j];
            if (!on_lattice(v)) return "a rotation that moves a lattice point off the lattice";
        }
        for (std::size_t b : reps) {
            const auto& q = ops[b].kind;
            std::array<int64_t, 10> kind{};
            Tr v = ops[a].t;
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) {
                    for (std::size_t k = 0; k < 3; ++k) kind[i * 3 + j] += r[i * 3 + k] * q[k * 3 + j];
                    v[i] += static_cast<double>(r[i * 3 + j]) * ops[b].t[j];
                }
            kind[9] = r[9] * q[9];
            if (find(kind, v) < 0) return "operators that do not close modulo the lattice";
        }
    }
    return std::string();
}

// Why the operator texts of a magnetic group do not read back as its
// operators, or an empty text: each position text (symop_symbol) read whole
// by the operator reader gives the rotation of its operator and its
// translation within 0.0002 in each component; each moment text
// (msymop_symbol, in u, v, w or in mx, my, mz) its moment rotation.
inline std::string Legacy_Magnetic_Text_Fault(const vtlo_legacy::MAGNETIC_SPACE_GROUP_TYPE& g) {
    using namespace vtlo_legacy;
    const int32_t n = std::min({g.multiplicity, g.sym_op.Size(), g.msym_op.Size(), g.symop_symbol.Size(),
                                g.msymop_symbol.Size()});
    if (n != g.multiplicity) return "texts missing";
    for (int32_t i = 1; i <= n; ++i) {
        const std::string pos(g.symop_symbol(i).Trimmed());
        Legacy_Rot r{};
        Legacy_Tr t{};
        Legacy_Read_Xsym(pos, 1, r, &t, false);
        if (legacy_symm_error || !(r == g.sym_op(i).rot)) return "position text " + pos + " reads as another rotation";
        for (std::size_t k = 0; k < 3; ++k)
            if (!(std::fabs(static_cast<double>(t[k]) - static_cast<double>(g.sym_op(i).tr[k])) < 2.0e-4))
                return "position text " + pos + " reads as another translation";
        std::string mom(g.msymop_symbol(i).Trimmed()), letters;
        for (std::size_t k = 0; k < mom.size(); ++k) {
            const char c = mom[k];
            if (c == 'm' && k + 1 < mom.size()) letters += mom[++k];
            else if (c == 'u' || c == 'v' || c == 'w') letters += static_cast<char>(c - 'u' + 'x');
            else letters += c;
        }
        Legacy_Read_Xsym(letters, 1, r, nullptr, false);
        if (legacy_symm_error || !(r == g.msym_op(i).rot)) return "moment text " + mom + " reads as another rotation";
    }
    Legacy_Clear_Symmetry_Error();
    return std::string();
}

}  // namespace test_support
