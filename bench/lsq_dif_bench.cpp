// LM_DIF on sums of Gaussians over a polynomial background, against scipy's
// leastsq on the same data and start, measured in the same run:
//   1000 residuals x 8 parameters (two Gaussians, linear background),
//   10000 residuals x 30 parameters (nine Gaussians, quadratic background).
// The data come from a fixed seed. Printed per size: both wall times, both
// evaluation counts, both sums of squares and the ratio (goal: at most 1).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "optimization/vtlo_optimization_lsq.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo;

namespace {

// One generated fit problem: m points, ng Gaussians and nb background coefficients. x and y hold m
// values each; start holds 3 * ng + nb, an amplitude, centre and width for each Gaussian and then
// the background from the constant term up.
struct Data {
    int m, ng, nb;
    std::vector<double> x, y, start;
};

// Needs m >= 2, since x is spread over 0 to 100 by dividing by m - 1, and nb from 1 to 3, the
// background terms given a value here. Heights, widths, noise and start values all draw from the
// one generator, so changing the order of the draws changes the data for a given seed.
Data Make(int m, int ng, int nb, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, 1.0);
    Data d{m, ng, nb, {}, {}, {}};
    std::vector<double> truth;
    for (int k = 0; k < ng; ++k) {
        // Evenly spaced centres inside the range: two Gaussians sit at 30 and 70.
        const double c = 10.0 + 80.0 * (k + 0.5) / ng;
        truth.insert(truth.end(), {50.0 + 100.0 * u(gen), c, 1.0 + 2.0 * u(gen)});
    }
    truth.push_back(5.0);
    if (nb > 1) truth.push_back(0.05);
    if (nb > 2) truth.push_back(-0.0004);
    for (int i = 0; i < m; ++i) {
        const double x = 100.0 * i / (m - 1);
        double f = 0;
        for (int k = 0; k < ng; ++k) {
            const double t = (x - truth[3 * k + 1]) / truth[3 * k + 2];
            f += truth[3 * k] * std::exp(-0.5 * t * t);
        }
        double p = 1.0;
        // p is multiplied after its use, so term b is weighted by x to the power b.
        for (int b = 0; b < nb; ++b, p *= x) f += truth[3 * ng + b] * p;
        d.x.push_back(x);
        d.y.push_back(f + noise(gen));
    }
    for (std::size_t j = 0; j < truth.size(); ++j) {
        // The bound on j keeps the background out: with ng = 2, the slope at j = 7 also has j % 3
        // == 1 but must be scaled, not shifted by 0.3.
        const bool centre = j < static_cast<std::size_t>(3 * ng) && j % 3 == 1;
        d.start.push_back(centre ? truth[j] + 0.3 : truth[j] * (1.0 + 0.1 * (u(gen) - 0.5)));
    }
    return d;
}

void Run(const Data& d, const std::string& label) {
    const float tol = 1.0e-5f;
    const std::string dir = Temp_Folder();
    const std::string data = dir + "/lsq_dif_bench_data.txt", out = dir + "/lsq_dif_bench_ref.txt";
    {
        std::ofstream f(data);
        f.precision(17);
        f << d.m << ' ' << d.ng << ' ' << d.nb << '\n';
        for (double v : d.x) f << v << '\n';
        for (double v : d.y) f << v << '\n';
        for (double v : d.start) f << v << '\n';
    }
    const std::vector<float> xs(d.x.begin(), d.x.end()), ys(d.y.begin(), d.y.end());
    const int ng = d.ng, nb = d.nb;
    // Residuals are model minus data, in single precision. The views count from 1, so Gaussian k
    // has its height, centre and width at 3k + 1, 3k + 2 and 3k + 3.
    LM_Model model = [&](int32_t m, int32_t, Vec_View<const float> p, Vec_View<float> f, int32_t&) {
        for (int i = 1; i <= m; ++i) {
            const float x = xs[i - 1];
            float s = 0.0f;
            for (int k = 0; k < ng; ++k) {
                const float t = (x - p(3 * k + 2)) / p(3 * k + 3);
                s += p(3 * k + 1) * std::exp(-0.5f * t * t);
            }
            float pw = 1.0f;
            for (int b = 1; b <= nb; ++b, pw *= x) s += p(3 * ng + b) * pw;
            f(i) = s - ys[i - 1];
        }
    };
    int nfev = 0;
    LM_Model counted = [&](int32_t m, int32_t n, Vec_View<const float> p, Vec_View<float> f, int32_t& iflag) {
        // Calls with iflag at zero are left out of the count.
        if (iflag != 0) ++nfev;
        model(m, n, p, f, iflag);
    };
    const int n = static_cast<int>(d.start.size());
    LM_State_Vector sv;
    sv.Resize(n);
    for (int k = 0; k < n; ++k) {
        sv.value[k] = static_cast<float>(d.start[k]);
        sv.code[k] = 1;
    }
    LM_Conditions cond;
    cond.nfree = n;
    cond.tol = tol;
    // Same allowance as leastsq's default without a derivative function: 1800 evaluations for 8
    // parameters.
    cond.maxfun = 200 * (n + 1);
    float chi2 = 0;
    std::string text;
    std::vector<float> res(d.m);
    const auto t0 = std::chrono::steady_clock::now();
    LM_DIF(counted, d.m, cond, sv, chi2, text, Vec_View<float>(res));
    const double t_ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double ss = 0;
    // Summed in double so that adding up to 10000 float squares loses no further digits.
    for (float r : res) ss += double(r) * r;

    std::string err;
    const int status = Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/bench/lsq_leastsq_ref.py",
                                    data, std::to_string(tol)},
                                   out, &err);
    double t_ref = 0, ss_ref = 0;
    int nfev_ref = 0;
    std::ifstream in(out);
    // The time compared is the one the script reports, not the duration of Run_Program.
    if (status != 0 || !(in >> t_ref >> nfev_ref >> ss_ref)) {
        std::cout << label << ": reference failed (" << status << " " << err << ")\n";
        return;
    }
    std::printf("%s: LM_DIF %.4f s, %d evaluations, sum of squares %.6g | leastsq %.4f s, %d evaluations, "
                "sum of squares %.6g | ratio %.3f (goal <= 1)%s\n",
                label.c_str(), t_ours, nfev, ss, t_ref, nfev_ref, ss_ref, t_ours / t_ref,
                vtlo_bench::Above(t_ours / t_ref, 1));
    std::filesystem::remove(data);
    std::filesystem::remove(out);
}

}  // namespace

int main() {
    // Parameters are 3 * ng + nb: 3 * 2 + 2 = 8 here and 3 * 9 + 3 = 30 below.
    Run(Make(1000, 2, 2, 20261219u), "1000 x 8");
    Run(Make(10000, 9, 3, 20261220u), "10000 x 30");
    return 0;
}
