// Legacy_Read_Numor_K21 on a generated numor of 20 frames x 163 840 pixels,
// read with all frames and with the frames in reverse order, against a plain
// loop in the same run that reads the same file line by line and converts
// every 8-character field with std::from_chars. Prints the times and both
// ratios (goals: the full read within 1.5 x the plain loop, the reversed
// read within 1.3 x the full read).
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "tests/support/numor_writer.h"

using namespace vtlo_legacy;

using vtlo_bench::Best_Of;
using vtlo_bench::Plain_Read;

int main() {
    const int nframes = 20, npixels = 163840;
    numor_test::Sxtal_Numor_Spec s;
    s.nframes = nframes;
    s.npixels = npixels;
    s.nangles = 4;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vtlo_k21_bench";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "012345").string();
    if (!numor_test::make_sxtal_numor(s).write(file)) {
        std::printf("cannot write %s\n", file.c_str());
        return 1;
    }
    long long sink = 0;
    const double t_ref = Best_Of(3, [&] { sink += Plain_Read(file); });
    bool ok = true;
    const double t_full = Best_Of(3, [&] {
        SXTAL_NUMOR_TYPE num;
        Legacy_Read_Numor_K21(file, num);
        ok = ok && !Instrm_Error && num.counts.cols() == nframes && num.counts(npixels, nframes) == 100.0f * nframes + npixels;
    });
    std::vector<int32_t> reversed(nframes);
    std::iota(reversed.rbegin(), reversed.rend(), 1);
    const double t_rev = Best_Of(3, [&] {
        SXTAL_NUMOR_TYPE num;
        Legacy_Read_Numor_K21(file, num, std::span<const int32_t>(reversed));
        ok = ok && !Instrm_Error && num.counts(1, 1) == 100.0f * nframes + 1;
    });
    std::printf(
        "K21 numor %d frames x %d pixels: full read %.4f s | plain line loop %.4f s | ratio %.3f (goal <= 1.5)%s\n",
        nframes, npixels, t_full, t_ref, t_full / t_ref, vtlo_bench::Above(t_full / t_ref, 1.5));
    std::printf("K21 numor reversed frames %.4f s | full read %.4f s | ratio %.3f (goal <= 1.3)%s%s\n", t_rev, t_full,
                t_rev / t_full, ok ? "" : " WRONG RESULT", vtlo_bench::Above(t_rev / t_full, 1.3));
    std::filesystem::remove_all(dir);
    return sink == 42 ? 2 : 0;
}
