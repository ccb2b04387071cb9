// Reading a K12 numor of 400 frames of 32 x 32 pixels through the
// single-crystal dispatch, against a plain loop that reads the same file
// line by line and converts every 8-character field with std::from_chars.
// Prints both times and the ratio (target: at most 2).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/numor_writer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vtlo_k12_bench_" + std::to_string(::getpid()))).string();
    numor_test::Sxtal_Numor_Spec s;
    s.code = "K12";
    s.nframes = 400;
    s.npixels = 32 * 32;
    s.nangles = 2;
    if (!numor_test::make_sxtal_numor(s).write(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const int reps = 5;
    double best_read = 1e30, best_ref = 1e30;
    long long check = 0;
    for (int r = 0; r < reps; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        vtlo_legacy::SXTAL_NUMOR_TYPE num;
        vtlo_legacy::Legacy_Read_Sxtal_Numor(path, "K12", num);
        const double t = seconds_since(t0);
        if (vtlo_legacy::Instrm_Error) {
            std::fprintf(stderr, "reading failed: %s\n", std::string(vtlo_legacy::Instrm_Error_Message.Trimmed()).c_str());
            return 1;
        }
        best_read = std::min(best_read, t);
        t0 = std::chrono::steady_clock::now();
        check += vtlo_bench::Plain_Read(path);
        best_ref = std::min(best_ref, seconds_since(t0));
    }
    std::filesystem::remove(path);
    std::printf("legacy K12 numor, 400 frames of 32 x 32 pixels (best of %d)\n", reps);
    std::printf("  Legacy_Read_Sxtal_Numor  %8.4f s\n", best_read);
    std::printf("  reference (from_chars)   %8.4f s   (checksum %lld)\n", best_ref, check);
    std::printf("  ratio                    %8.2f   (target <= 2)%s\n", best_read / best_ref,
                vtlo_bench::Above(best_read / best_ref, 2));
    return 0;
}
