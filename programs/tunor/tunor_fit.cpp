// Tunor's fit and the parameters the data do not determine.
#include "programs/tunor/tunor_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "programs/tunor/tunor_cost.h"
#include "programs/tunor/tunor_job.h"
#include "programs/tunor/tunor_records.h"
#include "runtime/vtlo_arrays.h"

namespace vtlo {

std::vector<bool> Tunor_Undetermined;

namespace {

// Nanoseconds of one thread for the differences of one residual in one
// column (and for one term of a product of two columns), on this machine.
constexpr double Column_Ns = 2.0;

// The entries the fit varies: code 1 and not found undetermined.
std::vector<int32_t> Fitted_Entries() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        if (Tunor_State.code[i] != 0) out.push_back(i);
    return out;
}

bool Is_Orienting_Angle(int32_t i) { return Tunor_State.par_name[i].compare(0, 3, "phi") == 0; }

// The order in which the entries (positions in `entries`, from 1) are
// judged: the orienting angles first, then the others as they stand.
std::vector<int32_t> Judging_Order(const std::vector<int32_t>& entries) {
    std::vector<int32_t> order;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t k = 0; k < entries.size(); ++k)
            if (Is_Orienting_Angle(entries[k]) == (pass == 0)) order.push_back(static_cast<int32_t>(k + 1));
    return order;
}

// Codes 0 for the entries not determined, nfree and the default maxfun for
// the others.
void Leave_Out_Undetermined() {
    Tunor_Cond.nfree = 0;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i) {
        if (Tunor_Undetermined[static_cast<std::size_t>(i)]) Tunor_State.code[i] = 0;
        Tunor_Cond.nfree += Tunor_State.code[i] != 0;
    }
    if (Tunor_Maxfun_Default) Tunor_Cond.maxfun = 100 * Tunor_Cond.nfree + 100;
}

// Marks entries[k] for every k the normal matrix c does not determine;
// true when any was marked.
bool Mark_Undetermined(const std::vector<int32_t>& entries, const Matrix<double>& c) {
    const std::vector<bool> und = Undetermined_Columns(c.view(), Judging_Order(entries));
    bool any = false;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (und[k]) {
            Tunor_Undetermined[static_cast<std::size_t>(entries[k])] = true;
            any = true;
        }
    return any;
}

}  // namespace

void Find_Undetermined() {
    Tunor_Undetermined.assign(static_cast<std::size_t>(std::max(Tunor_State.n_par, 0)), false);
    const std::vector<int32_t> entries = Fitted_Entries();
    const int32_t n = static_cast<int32_t>(entries.size());
    if (n == 0 || Tunor_Nref < 1) return;
    const int32_t m = Tunor_Components * Tunor_Nref;
    // The check evaluates the cost with iflag 2, which keeps no point and
    // prints nothing; what it counts is put back.
    const int32_t evaluations = Tunor_Evaluations;
    const int32_t refused = Tunor_Refused_Phase;
    const std::string refused_msg = Tunor_Refused_Msg;
    auto put_back = [&]() {
        Tunor_Evaluations = evaluations;
        Tunor_Refused_Phase = refused;
        Tunor_Refused_Msg = refused_msg;
    };
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) x[static_cast<std::size_t>(k)] = Tunor_State.value[entries[k]];
    const std::size_t mm = static_cast<std::size_t>(m);
    std::vector<float> f0(mm);
    int32_t iflag = 2;
    Tunor_Cost(m, n, Vec_View<const float>(x), Vec_View<float>(f0), iflag);
    if (iflag < 0) return put_back();
    // Central differences with 16 times the fit's step (LM_Core with epsfcn
    // 0): the rounding of the predictions in 4-byte reals, which makes the
    // columns of parameters the spots see alike (the omega offset and phiz)
    // differ by a share of up to 1e-3 at the fit's own step, is then 1e3
    // times smaller, and the differences' own error stays below 1e-4 of them.
    const float eps = 16.0f * std::sqrt(std::numeric_limits<float>::epsilon());
    // The cost at both steps of every column, all at once (Tunor_Cost_Points:
    // as many calls in turn, up to one whose trial cell is refused), then
    // each column's differences and the products of the columns on the
    // run's team, each sum by one thread in the order of the residuals.
    const std::size_t nn = static_cast<std::size_t>(n);
    std::vector<Trial_Point> points;
    for (int32_t k = 0; k < n; ++k) {
        const float start = x[static_cast<std::size_t>(k)];
        float h = eps * std::fabs(start);
        if (h == 0.0f) h = eps;
        points.push_back({k + 1, start + h});
        points.push_back({k + 1, start - h});
    }
    std::vector<float> at(mm * points.size());
    iflag = 2;
    const Mat_View<float> steps(at.data(), m, 2 * n, 1, m);
    if (Tunor_Cost_Points(m, n, Vec_View<const float>(x), points, steps, iflag) < 2 * n) return put_back();
    // the residuals at the step up and at the step down of column k
    auto fp = [&](std::size_t k) { return at.data() + (2 * k) * mm; };
    auto fm = [&](std::size_t k) { return at.data() + (2 * k + 1) * mm; };
    put_back();
    std::vector<std::vector<double>> col(nn, std::vector<double>(mm, 0.0));
    const double work = static_cast<double>(n) * static_cast<double>(mm) * Column_Ns;
    const int team = Tunor_Team(n, work);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 1) num_threads(team) if (team > 1)
#endif
    for (int32_t k = 0; k < n; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        // the two one-sided differences of a dependence agree; those of
        // rounding do not, and count as no dependence
        double apart = 0.0, together = 0.0;
        for (std::size_t i = 0; i < mm; ++i) {
            const double a = static_cast<double>(fp(kk)[i]) - f0[i], b = static_cast<double>(f0[i]) - fm(kk)[i];
            apart += (a - b) * (a - b);
            together += (a + b) * (a + b);
        }
        if (!(apart <= 0.25 * together)) continue;
        std::vector<double>& c = col[kk];
        // the distance between the two steps
        const double h = static_cast<double>(points[2 * kk].value) - points[2 * kk + 1].value;
        for (std::size_t i = 0; i < mm; ++i) c[i] = (static_cast<double>(fp(kk)[i]) - fm(kk)[i]) / h;
    }
    Matrix<double> c(n, n, 0.0);
    const int team_products = Tunor_Team(n, work * static_cast<double>(n) / 2.0);
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 1) num_threads(team_products) if (team_products > 1)
#endif
    for (int32_t a = 1; a <= n; ++a)
        for (int32_t b = a; b <= n; ++b) {
            double s = 0.0;
            const std::vector<double>& u = col[static_cast<std::size_t>(a - 1)];
            const std::vector<double>& v = col[static_cast<std::size_t>(b - 1)];
            for (std::size_t i = 0; i < mm; ++i) s += u[i] * v[i];
            c(a, b) = c(b, a) = s;
        }
    Mark_Undetermined(entries, c);
    Leave_Out_Undetermined();
}

void Tunor_Fit(float& chi2, std::string& info_text) {
    if (Tunor_Undetermined.size() != static_cast<std::size_t>(Tunor_State.n_par))
        Tunor_Undetermined.assign(static_cast<std::size_t>(std::max(Tunor_State.n_par, 0)), false);
    const std::vector<float> start = Tunor_State.value;
    const LM_Conditions cond = Tunor_Cond;
    for (;;) {
        const std::vector<int32_t> entries = Fitted_Entries();
        CURVATURE_MATRIX = Matrix<float>();
        Clear_Error();
        const LM_Columns columns(Tunor_Cost_Columns);
        LM_DIF(LM_Model(Tunor_Cost), Tunor_Nref, Tunor_Cond, Tunor_State, chi2, info_text, {}, nullptr,
               Tunor_Components, &columns);
        const int32_t n = static_cast<int32_t>(entries.size());
        if (n == 0 || CURVATURE_MATRIX.rows() != n || CURVATURE_MATRIX.cols() != n) break;
        Matrix<double> c(n, n, 0.0);
        for (int32_t a = 1; a <= n; ++a)
            for (int32_t b = 1; b <= n; ++b) c(a, b) = CURVATURE_MATRIX(a, b);
        if (!Mark_Undetermined(entries, c)) break;
        // Again from the start, without the parameters found at the end.
        std::string names;
        for (int32_t i : entries)
            if (Tunor_Undetermined[static_cast<std::size_t>(i)])
                names += (names.empty() ? "" : ", ") + std::string(Trim_Right(Tunor_State.par_name[i]));
        Both("\n => The fit starts again without the parameters the data do not determine: " + names + "\n");
        Tunor_State.value = start;
        for (int32_t i : entries) Tunor_State.sigma[i] = 0.0f;
        const int32_t cycle = Tunor_Cond.cycle;
        Tunor_Cond = cond;
        Tunor_Cond.cycle = cycle;
        Leave_Out_Undetermined();
        Best_Distance = 1.0e30f;
        State_To_Instrument();
    }
    for (int32_t i = 0; i < Tunor_State.n_par; ++i)
        if (Tunor_Undetermined[static_cast<std::size_t>(i)]) {
            Tunor_State.code[i] = 1;
            Tunor_State.value[i] = start[static_cast<std::size_t>(i)];
            Tunor_State.sigma[i] = 0.0f;
        }
}

std::string Undetermined_Names() {
    std::string names;
    for (int32_t i = 0; i < Tunor_State.n_par && static_cast<std::size_t>(i) < Tunor_Undetermined.size(); ++i)
        if (Tunor_Undetermined[static_cast<std::size_t>(i)])
            names += (names.empty() ? "" : ", ") + std::string(Trim_Right(Tunor_State.par_name[i]));
    return names;
}

std::string Undetermined_Warning() {
    const std::string names = Undetermined_Names();
    if (names.empty()) return std::string();
    const int32_t count = static_cast<int32_t>(std::count(names.begin(), names.end(), ',')) + 1;
    return std::string("    Warning! Not determined by the data, left at ") + (count == 1 ? "its" : "their") +
           " start value" + (count == 1 ? "" : "s") + " and the others fitted without " +
           (count == 1 ? "it" : "them") + ": " + names;
}

}  // namespace vtlo
