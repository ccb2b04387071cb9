// Niggli reduction of a lattice given by its Niggli matrix, six parameters, a
// cell record or three basis vectors. Working values live in each call.
#include <cmath>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace {

constexpr int Max_Passes = 100;

// The cell of a Niggli form (xi, eta, zeta the doubled products).
void Set_Up_Form(float A, float B, float C, float xi, float eta, float zeta, LEGACY_CELL_TYPE& cell) {
    const float a = std::sqrt(A), b = std::sqrt(B), c = std::sqrt(C);
    const Legacy_Cell_Vec3 cv{a, b, c};
    const Legacy_Cell_Vec3 av{Legacy_Acosd_Sp(xi / (2.0f * b * c)), Legacy_Acosd_Sp(eta / (2.0f * a * c)),
                              Legacy_Acosd_Sp(zeta / (2.0f * a * b))};
    Legacy_Set_Crystal_Cell(cv, av, cell);
}

Legacy_Niggli_Mat From_Metric(const Legacy_Cell_Mat3& g) {
    return {g(1, 1), g(2, 3), g(2, 2), g(1, 3), g(3, 3), g(1, 2)};
}

}  // namespace

void Niggli_Cell_NiggliMat(Legacy_Niggli_Mat& n_mat, Legacy_Niggli_Form* form, LEGACY_CELL_TYPE* cell,
                           Legacy_Cell_Mat3* trans) {
    float A = n_mat[0], B = n_mat[2], C = n_mat[4];
    float xi = 2.0f * n_mat[1], eta = 2.0f * n_mat[3], zeta = 2.0f * n_mat[5];
    const float eps = 1.0e-4f * std::pow(A * B * C, 0.16666667f);

    LEGACY_CELL_TYPE given;
    if (trans) Set_Up_Form(A, B, C, xi, eta, zeta, given);

    auto gt = [eps](float x, float y) { return x - eps > y; };           // x clearly above y
    auto eq = [eps](float x, float y) { return !(x - eps > y) && !(y - eps > x); };
    auto sgn = [eps](float x) { return x < -eps ? -1.0f : 1.0f; };
    auto s3 = [eps](float x) { return std::abs(x) < eps ? 0 : (x < -eps ? -1 : 1); };

    bool done = false;
    int passes = 0;
    while (!done) {
        if (++passes > Max_Passes) break;
        if (gt(A, B) || (eq(A, B) && std::abs(xi) - eps > std::abs(eta))) {
            Legacy_Swap(A, B);
            Legacy_Swap(xi, eta);
        }
        if (gt(B, C) || (eq(B, C) && std::abs(eta) - eps > std::abs(zeta))) {
            Legacy_Swap(B, C);
            Legacy_Swap(eta, zeta);
            continue;
        }
        if (s3(xi) * s3(eta) * s3(zeta) > 0) {
            xi = std::abs(xi);
            eta = std::abs(eta);
            zeta = std::abs(zeta);
        } else {
            xi = -std::abs(xi);
            eta = -std::abs(eta);
            zeta = -std::abs(zeta);
        }
        if (std::abs(xi) - eps > B || (eq(xi, B) && zeta - eps > 2.0f * eta) || (eq(xi, -B) && zeta < -eps)) {
            const float s = sgn(xi);
            C = C + B - s * xi;
            eta = eta - s * zeta;
            xi = xi - 2.0f * s * B;
            continue;
        }
        if (std::abs(eta) - eps > A || (eq(eta, A) && zeta - eps > 2.0f * xi) || (eq(eta, -A) && zeta < -eps)) {
            const float s = sgn(eta);
            C = C + A - s * eta;
            xi = xi - s * zeta;
            eta = eta - 2.0f * s * A;
            continue;
        }
        if (std::abs(zeta) - eps > A || (eq(zeta, A) && eta - eps > 2.0f * xi) || (eq(zeta, -A) && eta < -eps)) {
            const float s = sgn(zeta);
            B = B + A - s * zeta;
            xi = xi - s * eta;
            zeta = zeta - 2.0f * s * A;
            continue;
        }
        const float S = B + xi + eta + zeta + A;
        if (S < -eps || (std::abs(S) < eps && 2.0f * (A + eta) + zeta > eps)) {
            C = C + B + xi + eta + zeta + A;
            const float nxi = 2.0f * B + xi + zeta;
            const float neta = eta + zeta + 2.0f * A;
            xi = nxi;
            eta = neta;
            continue;
        }
        done = true;
    }

    n_mat = {A, xi / 2.0f, B, eta / 2.0f, C, zeta / 2.0f};
    if (!done) {
        cell_detail::Set_Cell_Error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
        return;
    }
    if (form) *form = {A / C, B / C, xi / C, eta / C, zeta / C};
    if (!cell) return;
    Set_Up_Form(A, B, C, xi, eta, zeta, *cell);
    if (trans) {
        const LEGACY_CELL_TYPE target = *cell;
        Legacy_Cell_Mat3 m;
        if (cell_detail::Search_Transformation(given.GD, target, 0.3f, m, nullptr))
            *trans = m;
        else
            *trans = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    }
}

void Legacy_Niggli_Cell_From_Param_Array(Legacy_Cell_Params& par, Legacy_Niggli_Form* form, LEGACY_CELL_TYPE* cell,
                                         Legacy_Cell_Mat3* trans) {
    const float a = par[0], b = par[1], c = par[2];
    Legacy_Niggli_Mat n{a * a, b * c * Legacy_Cosd_Sp(par[3]), b * b, c * a * Legacy_Cosd_Sp(par[4]), c * c,
                        a * b * Legacy_Cosd_Sp(par[5])};
    LEGACY_CELL_TYPE work;
    Niggli_Cell_NiggliMat(n, form, &work, trans);
    if (Cell_Error) return;
    if (cell) *cell = work;
    const float na = std::sqrt(n[0]), nb = std::sqrt(n[2]), nc = std::sqrt(n[4]);
    par = {na, nb, nc, Legacy_Acosd_Sp(n[1] / (nb * nc)), Legacy_Acosd_Sp(n[3] / (nc * na)),
           Legacy_Acosd_Sp(n[5] / (na * nb))};
}

void Legacy_Niggli_Cell_From_Params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                                    Legacy_Niggli_Form* form, LEGACY_CELL_TYPE* cell, Legacy_Cell_Mat3* trans) {
    Legacy_Init_Err_Cell();
    if (gamma + 1.0f > alpha + beta || beta + 1.0f > alpha + gamma || alpha + 1.0f > beta + gamma) {
        cell_detail::Set_Cell_Error(" The provided angles cannot set a unit cell!");
        return;
    }
    LEGACY_CELL_TYPE work;
    Legacy_Set_Crystal_Cell({a, b, c}, {alpha, beta, gamma}, work);
    if (Cell_Error) return;
    Legacy_Niggli_Mat n = From_Metric(work.GD);
    Niggli_Cell_NiggliMat(n, form, &work, trans);
    if (Cell_Error) return;
    if (cell) {
        *cell = work;
        return;
    }
    a = work.cell[0];
    b = work.cell[1];
    c = work.cell[2];
    alpha = work.ang[0];
    beta = work.ang[1];
    gamma = work.ang[2];
}

void Legacy_Niggli_Cell_From_Record(LEGACY_CELL_TYPE& cell, Legacy_Niggli_Form* form, LEGACY_CELL_TYPE* rcell,
                                    Legacy_Cell_Mat3* trans) {
    Legacy_Init_Err_Cell();
    LEGACY_CELL_TYPE work = cell;
    Legacy_Niggli_Mat n = From_Metric(work.GD);
    Niggli_Cell_NiggliMat(n, form, &work, trans);
    if (Cell_Error) return;
    if (rcell)
        *rcell = work;
    else
        cell = work;
}

void Legacy_Niggli_Cell_From_Vectors(const Legacy_Cell_Vec3& u, const Legacy_Cell_Vec3& v, const Legacy_Cell_Vec3& w,
                                     Legacy_Niggli_Form* form, LEGACY_CELL_TYPE* cell, Legacy_Cell_Mat3* trans) {
    if (std::abs(Legacy_Triple_Product_R(u, v, w)) < 1.0e-4f) {
        cell_detail::Set_Cell_Error(" The three input vectors are nor linearly independent!");
        return;
    }
    auto dot = [](const Legacy_Cell_Vec3& x, const Legacy_Cell_Vec3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    Legacy_Niggli_Mat n{dot(u, u), dot(v, w), dot(v, v), dot(w, u), dot(w, w), dot(u, v)};
    LEGACY_CELL_TYPE work;
    Niggli_Cell_NiggliMat(n, form, &work, trans);
    if (Cell_Error) return;
    if (cell) *cell = work;
}

}  // namespace vtlo_legacy
