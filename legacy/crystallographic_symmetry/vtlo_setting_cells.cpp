// What the setting changes ask of a new cell before they use it: basis
// vectors that are lattice translations of the group, an origin whose
// fraction single precision holds, translations reduced into the cell
// whatever their size, and the bounded search of the lattice points the old
// integral translations give the new cell; and operator texts that their
// fields hold whole.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_symmetry_internal.h"
#include "legacy/foundation/vtlo_math_general.h"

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
