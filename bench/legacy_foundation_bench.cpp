// The older foundation on the per-reflection path of the older integration
// program: 10^6 Diagonalize_SYMM calls (eigenvectors, ordered) on random
// 3 x 3 symmetric peak tensors and 10^6 Legacy_Invert_Matrix calls on random
// 3 x 3 matrices, against numpy.linalg.eigh and numpy.linalg.inv on the same
// stacks, timed in the same run under /usr/bin/python3. Prints both times and
// the ratios (goal <= 1 each), and the sums of largest eigenvalues and of
// inverse traces as a check that both sides did the same work.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_platform.h"

using namespace vtlo_legacy;

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000000;
    std::mt19937 rng(20261219u);
    std::normal_distribution<float> g(0.0f, 1.0f);
    std::uniform_real_distribution<float> scale(0.5f, 40.0f);
    std::vector<float> sym(static_cast<std::size_t>(count) * 9), gen(static_cast<std::size_t>(count) * 9);
    for (int m = 0; m < count; ++m) {
        float b[9];
        const float s = scale(rng);
        for (float& x : b) x = g(rng) * s;
        float* a = &sym[static_cast<std::size_t>(m) * 9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                float t = 0;
                for (int k = 0; k < 3; ++k) t += b[i * 3 + k] * b[j * 3 + k];
                a[i * 3 + j] = t + (i == j ? 1.0f : 0.0f);
            }
        for (int k = 0; k < 9; ++k) gen[static_cast<std::size_t>(m) * 9 + k] = g(rng) + (k % 4 == 0 ? 3.0f : 0.0f);
    }

    const std::string base = (std::filesystem::temp_directory_path() / ("vtlo_lf_bench_" + std::to_string(::getpid()))).string();
    {
        std::ofstream(base + ".sym", std::ios::binary).write(reinterpret_cast<const char*>(sym.data()),
                                                            static_cast<std::streamsize>(sym.size() * sizeof(float)));
        std::ofstream(base + ".gen", std::ios::binary).write(reinterpret_cast<const char*>(gen.data()),
                                                            static_cast<std::streamsize>(gen.size() * sizeof(float)));
    }

    double largest = 0;
    int flagged = 0;
    vtlo::Col_Mat3<float> v;
    float e[3];
    const auto t0 = std::chrono::steady_clock::now();
    for (int m = 0; m < count; ++m) {
        // row by row storage of a symmetric matrix is its column-major form too
        const vtlo::Mat_View<const float> a(&sym[static_cast<std::size_t>(m) * 9], 3, 3, 1, 3);
        Diagonalize_SYMM(a, 3, e, v.view());
        largest += e[0];
        flagged += Legacy_Math_Error ? 1 : 0;
    }
    const double t_eig = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    double trace = 0;
    int singular_count = 0;
    vtlo::Col_Mat3<float> inv;
    const auto t1 = std::chrono::steady_clock::now();
    for (int m = 0; m < count; ++m) {
        const vtlo::Mat_View<const float> a(&gen[static_cast<std::size_t>(m) * 9], 3, 3, 3, 1);  // row by row
        bool singular = false;
        Legacy_Invert_Matrix(a, inv, singular);
        trace += inv(1, 1) + inv(2, 2) + inv(3, 3);
        singular_count += singular ? 1 : 0;
    }
    const double t_inv = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

    std::string err;
    const std::string out = base + ".out";
    const int status = vtlo::Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/bench/legacy_foundation_ref.py",
                                          base + ".sym", base + ".gen", std::to_string(count)},
                                         out, &err);
    double r_eig = 0, r_inv = 0, r_largest = 0, r_trace = 0;
    std::ifstream in(out);
    const bool ok = status == 0 && (in >> r_eig >> r_inv >> r_largest >> r_trace);
    std::filesystem::remove(base + ".sym");
    std::filesystem::remove(base + ".gen");
    std::filesystem::remove(out);
    if (!ok) {
        std::printf("legacy_foundation: reference failed (%d %s)\n", status, err.c_str());
        return 1;
    }
    std::printf("Diagonalize_SYMM x %d: %.4f s (%d flagged, sum of largest %.9g) | numpy.linalg.eigh %.4f s "
                "(sum %.9g) | ratio %.3f (goal <= 1)%s\n",
                count, t_eig, flagged, largest, r_eig, r_largest, t_eig / r_eig, vtlo_bench::Above(t_eig / r_eig, 1));
    std::printf("Legacy_Invert_Matrix x %d: %.4f s (%d singular, trace sum %.9g) | numpy.linalg.inv %.4f s "
                "(trace sum %.9g) | ratio %.3f (goal <= 1)%s\n",
                count, t_inv, singular_count, trace, r_inv, r_trace, t_inv / r_inv,
                vtlo_bench::Above(t_inv / r_inv, 1));
    return 0;
}
