// The older eigen-solver module's symmetric driver RS, without and with
// eigenvectors, against numpy.linalg.eigvalsh and numpy.linalg.eigh on the
// same random symmetric matrices of orders 50, 200 and 500, timed in the
// same run under /usr/bin/python3 (best of several repeats on each side).
// Prints both times and the ratio for each order; the goal is a ratio of at
// most 4 at order 200 (an unblocked method against LAPACK's blocked one).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "legacy/eigen_real/vtlo_eispack_real.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo_legacy;

int main() {
    std::mt19937 rng(20261219u);
    std::normal_distribution<double> g;
    const std::string base =
        (std::filesystem::temp_directory_path() / ("vtlo_eigen_bench_" + std::to_string(::getpid()))).string();
    int status_all = 0;
    for (int n : {50, 200, 500}) {
        const int repeats = n <= 50 ? 50 : n <= 200 ? 10 : 3;
        vtlo::Col_Matrix<double> a(n, n);
        for (int j = 1; j <= n; ++j)
            for (int i = j; i <= n; ++i) a(i, j) = a(j, i) = g(rng);
        std::ofstream(base + ".mat", std::ios::binary)
            .write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size() * sizeof(double)));
        std::vector<double> w(n);
        vtlo::Col_Matrix<double> z(n, n);
        int32_t ierr = 0, bad = 0;
        const double t_vals = vtlo_bench::Best_Of(repeats, [&] {
            vtlo::Col_Matrix<double> work = a;
            RS(n, work, w, false, z, ierr);
            bad += ierr != 0;
        });
        const double smallest = w[0];
        const double t_vecs = vtlo_bench::Best_Of(repeats, [&] {
            vtlo::Col_Matrix<double> work = a;
            RS(n, work, w, true, z, ierr);
            bad += ierr != 0;
        });
        std::string err;
        const std::string out = base + ".out";
        const int status = vtlo::Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/bench/legacy_eigen_ref.py",
                                              base + ".mat", std::to_string(n), std::to_string(repeats)},
                                             out, &err);
        double r_vals = 0, r_vecs = 0, r_smallest = 0;
        std::ifstream in(out);
        const bool ok = status == 0 && (in >> r_vals >> r_vecs >> r_smallest);
        std::filesystem::remove(out);
        if (!ok) {
            std::printf("legacy_eigen: reference failed (%d %s)\n", status, err.c_str());
            status_all = 1;
            continue;
        }
        std::printf("RS n = %d values: %.6f s | numpy.linalg.eigvalsh %.6f s | ratio %.2f\n", n, t_vals, r_vals,
                    t_vals / r_vals);
        std::printf("RS n = %d vectors: %.6f s | numpy.linalg.eigh %.6f s | ratio %.2f%s%s\n", n, t_vecs, r_vecs,
                    t_vecs / r_vecs, n == 200 ? " (goal <= 4)" : "",
                    n == 200 ? vtlo_bench::Above(t_vecs / r_vecs, 4) : "");
        std::printf("  smallest eigenvalue %.15g (numpy %.15g), %d failed calls\n", smallest, r_smallest, bad);
    }
    std::filesystem::remove(base + ".mat");
    return status_all;
}
