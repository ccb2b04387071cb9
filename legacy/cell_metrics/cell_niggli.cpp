// Niggli reduction of a lattice given by its Niggli matrix, six parameters, a
// cell record or three basis vectors. Working values live in each call.
#include <cmath>
#include <limits>
#include <vector>

#include "legacy/cell_metrics/cell_metrics_internal.h"
#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_vector_math.h"

namespace vtlo_legacy {

namespace {

constexpr int Max_Passes = 100;
// The tolerance of the passes after a cycle, as a part of eps.
constexpr double Cycle_Tolerance = 1e-5;

// The working form: A, B, C the squared lengths, xi, eta, zeta the doubled
// products b.c, a.c, a.b. The passes run in double: in single precision the
// sums of a long cell (c.c near 1E5, floats 0.01 apart against a tolerance
// of 0.002) and the cancellations of a flat one lose more than the tolerance.
struct Form {
    double A, B, C, xi, eta, zeta;
};

// How many times a reduction step takes the shorter vector off the longer one:
// as often as single steps, pass after pass, would take to bring |x| within
// the tolerance of len (once while |x| is within it of 3 len), so that a long
// cell does not spend a pass on each.
double Step_Count(double x, double len, double eps) {
    const double k = std::ceil((std::abs(x) - len - eps) / (2 * len));
    return std::isfinite(k) && k > 1 ? k : 1.0;
}

enum class Outcome { Reduced, Cycle, Limit };

// Whether g lies within eps of f in all six values.
bool Within(const Form& f, const Form& g, double eps) {
    return std::abs(f.A - g.A) <= eps && std::abs(f.B - g.B) <= eps && std::abs(f.C - g.C) <= eps &&
           std::abs(f.xi - g.xi) <= eps && std::abs(f.eta - g.eta) <= eps && std::abs(f.zeta - g.zeta) <= eps;
}

// The passes of the reduction on f with tolerance eps, counted in passes:
// Limit when a 101st pass would begin (f then holds the form reached). With
// seen given, Cycle when a pass would begin within eps of a form an earlier
// pass began with: every step changes a value by more than eps, so the
// passes would go round without end (f then holds that form).
Outcome Passes(Form& f, double eps, int& passes, std::vector<Form>* seen) {
    double &A = f.A, &B = f.B, &C = f.C, &xi = f.xi, &eta = f.eta, &zeta = f.zeta;
    auto gt = [eps](double x, double y) { return x - eps > y; };  // x clearly above y
    auto eq = [eps](double x, double y) { return !(x - eps > y) && !(y - eps > x); };
    auto sgn = [eps](double x) { return x < -eps ? -1.0 : 1.0; };
    auto s3 = [eps](double x) { return std::abs(x) < eps ? 0 : (x < -eps ? -1 : 1); };

    for (;;) {
        if (++passes > Max_Passes) return Outcome::Limit;
        if (seen) {
            for (const Form& g : *seen)
                if (Within(f, g, eps)) return Outcome::Cycle;
            seen->push_back(f);
        }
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
        // c - j b, c - j a and b - j a with j = s k: C + j^2 B - j xi for the
        // new c.c and so on (k = 1 is the single step).
        if (std::abs(xi) - eps > B || (eq(xi, B) && zeta - eps > 2 * eta) || (eq(xi, -B) && zeta < -eps)) {
            const double j = sgn(xi) * Step_Count(xi, B, eps);
            C = C + j * j * B - j * xi;
            eta = eta - j * zeta;
            xi = xi - 2 * j * B;
            continue;
        }
        if (std::abs(eta) - eps > A || (eq(eta, A) && zeta - eps > 2 * xi) || (eq(eta, -A) && zeta < -eps)) {
            const double j = sgn(eta) * Step_Count(eta, A, eps);
            C = C + j * j * A - j * eta;
            xi = xi - j * zeta;
            eta = eta - 2 * j * A;
            continue;
        }
        if (std::abs(zeta) - eps > A || (eq(zeta, A) && eta - eps > 2 * xi) || (eq(zeta, -A) && eta < -eps)) {
            const double j = sgn(zeta) * Step_Count(zeta, A, eps);
            B = B + j * j * A - j * zeta;
            xi = xi - j * eta;
            zeta = zeta - 2 * j * A;
            continue;
        }
        const double S = B + xi + eta + zeta + A;
        if (S < -eps || (std::abs(S) < eps && 2 * (A + eta) + zeta > eps)) {
            C = C + B + xi + eta + zeta + A;
            const double nxi = 2 * B + xi + zeta;
            const double neta = eta + zeta + 2 * A;
            xi = nxi;
            eta = neta;
            continue;
        }
        return Outcome::Reduced;
    }
}

// The reduction of f with tolerance eps; false when a 101st pass would begin
// (f then holds the form reached). On a few lattices the passes go round a
// cycle of forms: a product within eps of -A asks for another within eps of
// zero that lies a few eps from it, and the step that mends one tie breaks
// another. The given form is then reduced with a tolerance near the rounding
// of the sums, where the conditions hold as they stand and the passes end,
// and that form once more with eps: when those passes end, their form meets
// every condition within eps; when they go round again, the form of the finer
// tolerance stands. The passes of every run count towards the limit.
bool Reduce(Form& f, double eps) {
    const Form given = f;
    int passes = 0;
    std::vector<Form> seen;
    seen.reserve(Max_Passes);
    Outcome out = Passes(f, eps, passes, &seen);
    if (out != Outcome::Cycle) return out == Outcome::Reduced;
    f = given;
    if (Passes(f, eps * Cycle_Tolerance, passes, nullptr) != Outcome::Reduced) return false;
    Form again = f;
    seen.clear();
    out = Passes(again, eps, passes, &seen);
    if (out == Outcome::Reduced) f = again;
    return out != Outcome::Limit;
}

// The reduced value in the record's kind; beyond the range of a float (a
// matrix that is no metric can grow without end) it is an infinity.
float To_Float(double x) {
    constexpr double top = std::numeric_limits<float>::max();
    if (std::abs(x) > top) return static_cast<float>(x > 0 ? HUGE_VAL : -HUGE_VAL);
    return static_cast<float>(x);
}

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

    Form d{A, B, C, xi, eta, zeta};
    const bool done = Reduce(d, static_cast<double>(eps));
    A = To_Float(d.A);
    B = To_Float(d.B);
    C = To_Float(d.C);
    xi = To_Float(d.xi);
    eta = To_Float(d.eta);
    zeta = To_Float(d.zeta);

    n_mat = {A, xi / 2.0f, B, eta / 2.0f, C, zeta / 2.0f};
    if (!done) {
        cell_detail::Set_Cell_Error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
        return;
    }
    if (form) *form = {A / C, B / C, xi / C, eta / C, zeta / C};
    if (!cell) return;
    Set_Up_Form(A, B, C, xi, eta, zeta, *cell);
    if (trans) {
        // The candidates of the search are working cells: one that cannot be
        // set up (a long cell turned by a matrix of twos is nearly flat) does
        // not make the reduced cell a failure. The state stays as the reduced
        // cell's set-up left it.
        const bool error = Cell_Error;
        const vtlo::Fixed_String message = Cell_Error_Message;
        const LEGACY_CELL_TYPE target = *cell;
        Legacy_Cell_Mat3 m;
        if (cell_detail::Search_Transformation(given.GD, target, 0.3f, m, nullptr))
            *trans = m;
        else
            *trans = Legacy_Cell_Mat3::Rows({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        Cell_Error = error;
        Cell_Error_Message = message;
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
