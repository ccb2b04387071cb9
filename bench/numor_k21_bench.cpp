// K21 numor reading on a generated numor of 20 frames x 163 840 pixels: the
// full read (every frame, in order) and the read of the frames in reverse
// order, against a plain loop that reads the same file line by line and
// converts every 8-character field with std::from_chars. Prints the times,
// the ratio full / reference (target within 1.5) and reverse / full (target
// within 1.3). Best of five runs each.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/numor_writer.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// Seconds on a clock that never runs backwards. Its origin is arbitrary, so only differences
// between two calls mean something.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sums every full 8-character field of every line, header lines included. The sum is printed at
// the end, which keeps the conversions from being optimised away. A file that cannot be opened
// gives 0.
long long reference_read(const std::string& path) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return 0;
    char* line = nullptr;
    std::size_t cap = 0;
    ssize_t len;
    long long sum = 0;
    while ((len = ::getline(&line, &cap, fp)) > 0) {
        // len includes the newline, and a tail shorter than 8 characters is skipped. A line of 80
        // characters has len 81: fields start at 0 to 72, and a = 80 stops because 88 > 81.
        for (ssize_t a = 0; a + 8 <= len; a += 8) {
            const char* p = line + a;
            const char* e = p + 8;
            while (p < e && *p == ' ') ++p;
            // from_chars does not skip leading blanks, hence the loop above. When a field holds no
            // number it leaves v untouched, so the 0 set here makes text count as nothing.
            int v = 0;
            std::from_chars(p, e, v);
            sum += v;
        }
    }
    // getline allocates the buffer with malloc and enlarges it as needed, so one free after the
    // loop releases it.
    std::free(line);
    std::fclose(fp);
    return sum;
}

template <class F>
double best_of(int n, F f) {
    double best = 1e30;
    for (int i = 0; i < n; ++i) {
        double t0 = now();
        f();
        best = std::min(best, now() - t0);
    }
    return best;
}

}  // namespace

int main() {
    const int nframes = 20, npixels = 163840;
    std::string dir = (fs::temp_directory_path() / ("vtlo_k21_bench_" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    std::string file = dir + "/k21_bench.dat";
    {
        // The inner block frees the generated counts, about 26 MB, before any timing starts.
        numor_test::Sxtal_Numor_Spec s;
        s.code = "K21";
        s.nframes = nframes;
        s.npixels = npixels;
        s.nangles = 4;
        for (int f = 1; f <= nframes; ++f) {
            std::vector<long long> c(static_cast<std::size_t>(npixels));
            // Values stay within 0..4999 and shift from frame to frame: p = 1000, f = 2 gives 7026
            // % 5000 = 2026.
            for (int p = 0; p < npixels; ++p) c[static_cast<std::size_t>(p)] = (p * 7 + f * 13) % 5000;
            s.frame_counts.push_back(std::move(c));
        }
        numor_test::make_sxtal_numor(s).write(file);
    }
    std::vector<int32_t> reverse;
    for (int f = nframes; f >= 1; --f) reverse.push_back(f);

    long long ref_sum = 0;
    double t_ref = best_of(5, [&] { ref_sum = reference_read(file); });
    double t_full = best_of(5, [&] {
        // A new object for each run, so allocating and freeing its arrays is part of the measured
        // time.
        SXTAL_NUMOR_TYPE n;
        Read_Numor_K21(file, n);
        if (Lib_Error.ierr != 0) std::printf("error: %s\n", Lib_Error.msg.c_str());
    });
    double t_rev = best_of(5, [&] {
        SXTAL_NUMOR_TYPE n;
        Read_Numor_K21(file, n, reverse);
        if (Lib_Error.ierr != 0) std::printf("error: %s\n", Lib_Error.msg.c_str());
    });
    // The file size is read here, so the folder must not be removed before this line.
    std::printf("K21 numor, %d frames x %d pixels (%.1f MB)\n", nframes, npixels,
                static_cast<double>(fs::file_size(file)) / 1e6);
    std::printf("  reference line loop with from_chars : %8.3f s (checksum %lld)\n", t_ref, ref_sum);
    std::printf("  Read_Numor_K21, all frames          : %8.3f s\n", t_full);
    std::printf("  Read_Numor_K21, frames reversed     : %8.3f s\n", t_rev);
    std::printf("  ratio full / reference   : %6.2f (target <= 1.5)%s\n", t_full / t_ref,
                vtlo_bench::Above(t_full / t_ref, 1.5));
    std::printf("  ratio reverse / full     : %6.2f (target <= 1.3)%s\n", t_rev / t_full,
                vtlo_bench::Above(t_rev / t_full, 1.3));
    fs::remove_all(dir);
    return 0;
}
