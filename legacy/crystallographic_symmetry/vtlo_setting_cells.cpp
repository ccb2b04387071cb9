// What the setting changes ask of a setting and of its new cell before they
// use them, and their refusals: coefficients single precision holds, a
// change that can be inverted within the bounds, basis vectors that are
// lattice translations of the group, an origin whose fraction single
// precision holds, a cell of lattice points a cell can hold, new rotations
// whose texts read back; translations reduced into the cell whatever their
// size, the centring vectors of the new cell and the bounded search of the
// lattice points the old integral translations give it; and operator texts
// that their fields hold whole.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

bool Legacy_Same_Modulo_1(const Legacy_Tr& a, const Legacy_Tr& b) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const float d = a[i] - b[i];
        sum += std::fabs(d - std::round(d));
    }
    return sum < 0.0002f;
}

Legacy_Setting_Matrices Legacy_Setting_Change_Matrices(const vtlo::Col_Mat3<float>& P) {
    Legacy_Setting_Matrices out;
    for (std::size_t e = 0; e < 9; ++e) out.P.e[e] = static_cast<double>(P.e[e]);
    const vtlo::Col_Mat3<double>& p = out.P;
    // the adjugate: Q(i, j) = cofactor (j, i) / det
    vtlo::Col_Mat3<double> adj;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1, c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;
            adj(i, j) = p(r1, c1) * p(r2, c2) - p(r1, c2) * p(r2, c1);
        }
    out.det = p(1, 1) * adj(1, 1) + p(1, 2) * adj(2, 1) + p(1, 3) * adj(3, 1);
    out.singular = !(std::fabs(out.det) >= 1.0e-20) || !std::isfinite(out.det);
    if (!out.singular)
        for (std::size_t e = 0; e < 9; ++e) out.Q.e[e] = adj.e[e] / out.det;
    return out;
}

bool Legacy_Coefficients_Below(const vtlo::Col_Mat3<double>& m, double bound) {
    for (double x : m.e) {
        const double near = std::fabs(x - std::nearbyint(x)) <= 1.0e-4 ? std::nearbyint(x) : x;
        if (!(std::fabs(near) < bound)) return false;
    }
    return true;
}

vtlo::Col_Mat3<float> Legacy_Mat3_Single(const vtlo::Col_Mat3<double>& m) {
    vtlo::Col_Mat3<float> f;
    for (std::size_t e = 0; e < 9; ++e) f.e[e] = static_cast<float>(m.e[e]);
    return f;
}

bool Legacy_Operator_Text_Fits(std::string_view text, std::size_t length) { return text.size() <= length; }

std::string Legacy_Operator_Text_Message(std::string_view text, std::size_t length) {
    return "the operator " + std::string(text) + " of the new setting needs " + std::to_string(text.size()) +
           " characters, more than the " + std::to_string(length) + " an operator text holds";
}

bool Legacy_Rotation_Held(const vtlo::Col_Mat3<double>& r) { return Legacy_Coefficients_Below(r, Legacy_Rotation_Bound); }

std::string Legacy_Setting_Refusal(std::string_view why, std::string_view setting) {
    return " => Wrong setting! " + std::string(why) + ": " + std::string(vtlo::Trim_Both(setting));
}

std::string Legacy_Basis_Refusal(std::string_view setting) {
    return Legacy_Setting_Refusal("A new basis vector is no lattice translation of the group", setting);
}

std::string Legacy_Origin_Refusal(std::string_view setting) {
    return Legacy_Setting_Refusal("An origin component beyond 256, whose fraction single precision cannot hold",
                                  setting);
}

std::string Legacy_Inverse_Refusal(std::string_view setting) {
    return Legacy_Setting_Refusal(
        "A coefficient of the inverse setting of 1000 or more in size, which its text cannot write", setting);
}

std::string Legacy_Rotation_Refusal(std::string_view setting) {
    return Legacy_Setting_Refusal(
        "A new rotation has an entry of 10 or more in size, whose operator text cannot be read back", setting);
}

std::string Legacy_Cell_Refusal(double points, std::string_view setting) {
    const std::string bound = std::to_string(Legacy_Max_Centring);
    const std::string why =
        std::isfinite(points) && points < 1.0e9
            ? std::to_string(static_cast<int64_t>(std::llround(points))) + " lattice points, more than the " + bound
            : "more lattice points than the " + bound;
    return Legacy_Setting_Refusal("The new cell holds " + why + " a cell can hold", setting);
}

std::string Legacy_Closure_Refusal(std::string_view why, std::string_view setting) {
    return Legacy_Setting_Refusal("The new setting holds no group (" + std::string(why) + ")", setting);
}

Legacy_Setting_Change Legacy_Check_Setting_Change(const vtlo::Col_Mat3<float>& P, const Legacy_Tr& o,
                                                  const std::vector<Legacy_Tr>& centrings, int32_t lattice_points,
                                                  std::string_view setting, const Legacy_Setting_Rules& rules) {
    Legacy_Setting_Change c;
    // A coefficient single precision does not hold whole (20549737a read
    // as 20549736a) changed the setting: refused before it is used.
    for (float x : P.e)
        if (!(std::fabs(x) < Legacy_Setting_Coefficient_Limit)) {
            c.refusal = Legacy_Setting_Coefficient_Message(setting);
            return c;
        }
    // The determinant and the inverse in double precision, held in single
    // only once formed: in single precision a setting of determinant 1 whose
    // inverse has coefficients of 1000 or more ("a,b,-4333a+c") could come
    // out singular, of a negative determinant or of millions of lattice
    // points, refused for a reason it does not have.
    c.exact = Legacy_Setting_Change_Matrices(P);
    if (rules.positive_only && c.exact.det < 0.0) {
        c.refusal = rules.negative_message;
        return c;
    }
    if (c.exact.singular) {
        c.refusal = rules.singular_message;
        return c;
    }
    // A coefficient of the inverse setting that its text cannot write
    // ("***a"), before any bound that such an inverse would fail as well (an
    // origin of the inverse setting beyond 256).
    if (!Legacy_Coefficients_Below(c.exact.Q, Legacy_Inverse_Bound)) {
        c.refusal = Legacy_Inverse_Refusal(setting);
        return c;
    }
    for (int i = 1; i <= 3; ++i) {
        double v = 0.0;
        for (int j = 1; j <= 3; ++j) v -= c.exact.Q(i, j) * static_cast<double>(o[static_cast<std::size_t>(j - 1)]);
        c.inverse_origin[static_cast<std::size_t>(i - 1)] = static_cast<float>(v);
    }
    // An origin whose fraction single precision cannot hold (100000001/4
    // reads as 25000000, 1e19), given or in the inverse setting, is refused:
    // its operators did not close modulo the new lattice, and its text read
    // "****".
    if (!Legacy_Origin_Held(o) || (rules.inverse_origin && !Legacy_Origin_Held(c.inverse_origin))) {
        c.refusal = Legacy_Origin_Refusal(setting);
        return c;
    }
    // The new cell holds the group's lattice only when its basis vectors (of
    // the change applied) are translations of that lattice; any other cell
    // ("a/2,331b,c", half the period along a) has unit translations that are
    // no symmetry, and its search of lattice points took a minute before
    // failing.
    if (!Legacy_Basis_Of_Lattice(rules.inverse ? Legacy_Mat3_Single(c.exact.Q) : P, centrings)) {
        c.refusal = Legacy_Basis_Refusal(setting);
        return c;
    }
    // Such a cell holds the determinant (of the change applied) times the
    // old cell's lattice points, each a centring vector of the new cell: a
    // cell of more than 192 (8a,8b,8c of P 1, 4a,4b,4c of F m -3 m 1') cannot
    // be held and is refused before any is searched.
    c.det = rules.inverse ? 1.0 / c.exact.det : c.exact.det;
    c.points = std::fabs(c.det) * static_cast<double>(lattice_points);
    if (!(c.points < static_cast<double>(Legacy_Max_Centring) + 0.5)) {
        c.refusal = Legacy_Cell_Refusal(c.points, setting);
        return c;
    }
    // The change applied, and its origin moved into the cell (exact: a
    // whole cell changes no operator modulo the lattice).
    c.P = c.exact.P;
    c.Q = c.exact.Q;
    for (std::size_t i = 0; i < 3; ++i) c.origin[i] = o[i];
    if (rules.inverse) {
        std::array<double, 3> q{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                q[static_cast<std::size_t>(i - 1)] -= c.Q(i, j) * c.origin[static_cast<std::size_t>(j - 1)];
        c.origin = q;
        std::swap(c.P, c.Q);
    }
    for (double& x : c.origin) x -= std::floor(x);
    return c;
}

Legacy_Tr Legacy_New_Cell_Image(const vtlo::Col_Mat3<double>& Q, const std::array<double, 3>& v) {
    Legacy_Tr t{};
    for (int i = 1; i <= 3; ++i) {
        double w = 0.0;
        for (int j = 1; j <= 3; ++j) w += Q(i, j) * v[static_cast<std::size_t>(j - 1)];
        t[static_cast<std::size_t>(i - 1)] = static_cast<float>(w - std::floor(w));
    }
    return Legacy_Lattice_Point_In_Cell(t);
}

Legacy_New_Cell Legacy_New_Cell_Vectors(const vtlo::Col_Mat3<double>& Q, const std::vector<Legacy_Tr>& centrings,
                                        double volume) {
    constexpr int32_t capacity = Legacy_Max_Centring - 1;
    Legacy_New_Cell cell;
    auto append = [&](const Legacy_Tr& v) {
        if (cell.count >= capacity) {
            cell.overflow = true;
            return;
        }
        ++cell.count;
        for (int i = 1; i <= 3; ++i) cell.list(i, cell.count) = v[static_cast<std::size_t>(i - 1)];
    };
    auto null = [](const Legacy_Tr& v) { return v[0] + v[1] + v[2] < 0.0002f; };
    for (const Legacy_Tr& c : centrings) {
        const Legacy_Tr v = Legacy_New_Cell_Image(Q, {c[0], c[1], c[2]});
        if (!null(v)) append(v);
    }
    vtlo::Col_Mat3<float> unit_images{};  // the images of the old unit translations
    for (int k = 1; k <= 3; ++k) {
        std::array<double, 3> e{};
        e[static_cast<std::size_t>(k - 1)] = 1.0;
        const Legacy_Tr v = Legacy_New_Cell_Image(Q, e);
        for (int i = 1; i <= 3; ++i) unit_images(i, k) = v[static_cast<std::size_t>(i - 1)];
        if (!null(v)) append(v);
    }
    // (a left-handed cell of volume above 1 holds as many new lattice points
    // as a right-handed one: without the search, they were lost)
    if (!(volume <= static_cast<double>(Legacy_Max_Centring))) cell.overflow = true;
    if (!(volume > 1.0) || cell.overflow) return cell;
    const int32_t N = static_cast<int32_t>(std::round(volume));
    // The candidates Q (i, j, k) repeat with the orders of the columns of
    // Q: i, j and k run below them, and the search ends once every point of
    // the group the columns generate is listed, as none after is new (a
    // cell of 192 lattice points searched 192^3 candidates of up to 192
    // comparisons each for the 191 the columns of Q hold), or once N - 1
    // are added. The points come in the order of the whole search, without
    // the rounding of its large multiples, which could add points of no
    // lattice (144 for the 96 of a+b,-a+b,48c).
    const Legacy_Cell_Points points = Legacy_New_Cell_Points(unit_images, std::max(N, 1), Legacy_Max_Centring);
    if (points.overflow) cell.overflow = true;
    std::vector<char> listed(points.points.size(), 0);
    std::size_t found = 1;
    auto mark = [&](const Legacy_Tr& v) {
        const int at = points.Find(v);
        if (at > 0 && !listed[static_cast<std::size_t>(at)]) {
            listed[static_cast<std::size_t>(at)] = 1;
            ++found;
        }
    };
    for (int32_t c = 1; c <= cell.count; ++c) mark(cell.Column(c));
    int32_t added = 0;
    auto searching = [&] { return added < N - 1 && !cell.overflow && found < points.points.size(); };
    for (int32_t i = 0; i < points.orders[0] && searching(); ++i)
        for (int32_t j = 0; j < points.orders[1] && searching(); ++j)
            for (int32_t k = 0; k < points.orders[2] && searching(); ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                const Legacy_Tr v =
                    Legacy_New_Cell_Image(Q, {static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)});
                if (null(v)) continue;
                bool same = false;
                for (int32_t c = 1; c <= cell.count && !same; ++c) {
                    const Legacy_Tr w = cell.Column(c);
                    same = std::fabs(w[0] - v[0]) + std::fabs(w[1] - v[1]) + std::fabs(w[2] - v[2]) < 0.0002f;
                }
                if (same) continue;
                append(v);
                mark(v);
                ++added;
            }
    return cell;
}

bool Legacy_Basis_Of_Lattice(const vtlo::Col_Mat3<float>& P, const std::vector<Legacy_Tr>& centrings) {
    for (int j = 1; j <= 3; ++j) {
        const Legacy_Tr v{P(1, j), P(2, j), P(3, j)};
        bool lattice = Legacy_Same_Modulo_1(v, Legacy_Tr{});
        for (const Legacy_Tr& c : centrings) lattice = lattice || Legacy_Same_Modulo_1(v, c);
        if (!lattice) return false;
    }
    return true;
}

bool Legacy_Origin_Held(const Legacy_Tr& o) {
    for (float x : o)
        if (!(std::fabs(x) < Legacy_Origin_Limit)) return false;
    return true;
}

Legacy_Tr Legacy_Origin_In_Cell(const Legacy_Tr& o) {
    Legacy_Tr r = o;
    for (float& x : r) x -= std::floor(x);
    return r;
}

Legacy_Tr Legacy_Translation_In_Cell(const Legacy_Tr& t) {
    Legacy_Tr r = Legacy_Reduce_Mod_Lattice(t);
    for (float& x : r)
        if (x < 0.0f) x += 1.0f;
    return r;
}

Legacy_Tr Legacy_Lattice_Point_In_Cell(const Legacy_Tr& t) {
    Legacy_Tr r = Legacy_Translation_In_Cell(t);
    const float tol = Legacy_Get_Tolerance();
    for (float& x : r)
        if (x >= 1.0f - tol) x = 0.0f;
    return r;
}

int Legacy_Cell_Points::Find(const Legacy_Tr& v) const {
    for (std::size_t k = 0; k < points.size(); ++k)
        if (Legacy_Same_Modulo_1(points[k], v)) return static_cast<int>(k);
    return -1;
}

Legacy_Cell_Points Legacy_New_Cell_Points(const vtlo::Col_Mat3<float>& Q, int32_t s, int32_t limit) {
    Legacy_Cell_Points cell;
    std::array<Legacy_Tr, 3> columns{};
    for (int e = 1; e <= 3; ++e) columns[static_cast<std::size_t>(e - 1)] = Legacy_Tr{Q(1, e), Q(2, e), Q(3, e)};
    // Orders: n Q e computed as the search computes its candidates.
    for (std::size_t e = 0; e < 3; ++e) {
        cell.orders[e] = s;
        for (int32_t n = 1; n < s; ++n) {
            const float f = static_cast<float>(n);
            const Legacy_Tr w{f * columns[e][0], f * columns[e][1], f * columns[e][2]};
            if (Legacy_Same_Modulo_1(w, Legacy_Tr{})) {
                cell.orders[e] = n;
                break;
            }
        }
    }
    // The group the columns generate modulo 1: sums taken from each point
    // found, each point reduced into [0, 1).
    cell.points.push_back(Legacy_Tr{});
    for (std::size_t k = 0; k < cell.points.size(); ++k)
        for (const Legacy_Tr& c : columns) {
            const Legacy_Tr& p = cell.points[k];
            const Legacy_Tr w = Legacy_Translation_In_Cell(Legacy_Tr{p[0] + c[0], p[1] + c[1], p[2] + c[2]});
            if (cell.Find(w) >= 0) continue;
            if (static_cast<int64_t>(cell.points.size()) >= limit) {
                cell.overflow = true;
                return cell;
            }
            cell.points.push_back(w);
        }
    return cell;
}

}  // namespace vtlo_legacy
