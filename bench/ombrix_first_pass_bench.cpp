// Ombrix first pass (overlaps, test boxes, masks of neighbours, strong test)
// on scans and reflection lists built in memory, the reports sent to a
// discarding stream (the mask report grows with the square of the
// neighbours by its layout).
//  (a) N reflections on a scan and 2N on a scan of twice the detector area:
//      the same density and box sizes, so the time should double (goal of
//      the ratio at most 2.5);
//  (b) an instrument named K12, whose test box is the whole scan, with a
//      fixed number of reflections on 640 x 256 scans of 200 and 400 frames:
//      the time should grow with the scan (goal at most 2.5); the same scans
//      under the 40 x 40 x 40 box and the peak memory against one scan's
//      counts are printed beside it.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <random>
#include <streambuf>

#include "bench/bench_support.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_first_pass.h"
#include "programs/ombrix/ombrix_library.h"

using namespace vtlo;

namespace {

struct Null_Buffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

OMBRIX_VTL_TYPE job(int32_t nz, int32_t nx) {
    OMBRIX_VTL_TYPE v;
    v.max_iter = 5, v.Size = 20, v.Zmin = 1, v.Zmax = nz, v.Xmin = 1, v.Xmax = nx;
    v.fex_p = 1.1f, v.fex_b = 1.2f, v.dmask = 50.0f, v.overlap = 9.0f, v.Nsigma = 5.0f, v.Signoi = 2.0f;
    v.monitor = 100000.0f, v.use_library = true, v.integrate = true, v.method = "box", v.nphases = 1;
    return v;
}

// A scan of flat background 3 with a 5 x 5 x 3 block of 60 at every reflection.
void make_scan(NEXUS_TYPE& s, int32_t nz, int32_t nx, int32_t nf, const OMBRIX_REFLIST& list) {
    INITIALIZE_NEXUS(s, {nz, nx, nf});
    s.scan_type = "omega";
    s.scan_step = 0.1f;
    s.filcod = "bench";
    for (std::size_t k = 0; k < s.counts.size(); ++k) s.counts.data()[k] = 3;
    for (const auto& r : list) {
        const int32_t z0 = static_cast<int32_t>(r.pred_centre[0]), x0 = static_cast<int32_t>(r.pred_centre[1]),
                      f0 = static_cast<int32_t>(r.pred_centre[2]);
        for (int32_t f = std::max(1, f0 - 1); f <= std::min(nf, f0 + 1); ++f)
            for (int32_t x = std::max(1, x0 - 2); x <= std::min(nx, x0 + 2); ++x)
                for (int32_t z = std::max(1, z0 - 2); z <= std::min(nz, z0 + 2); ++z) s.counts(z, x, f) += 60;
    }
}

OMBRIX_REFLIST make_list(int n, int32_t nz, int32_t nx, int32_t nf, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uz(1.0f, static_cast<float>(nz)), ux(1.0f, static_cast<float>(nx)),
        uf(1.0f, static_cast<float>(nf));
    OMBRIX_REFLIST list(static_cast<std::size_t>(n));
    for (auto& r : list) {
        r.pred_centre = {uz(rng), ux(rng), uf(rng)};
        r.gamma_calc = 40.0f;
        r.phase_index = r.domain_index = 1;
    }
    return list;
}

double time_pass(const OMBRIX_VTL_TYPE& v, const NEXUS_TYPE& scan, OMBRIX_REFLIST list) {
    Null_Buffer nb;
    std::ostream out(&nb);
    TYPE_LIBRARY lib;
    create_library("bench", lib);
    OMBRIX_PHASES phases;
    const auto t0 = std::chrono::steady_clock::now();
    first_pass_report(out, v, scan, phases, lib, list);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best_of(int n, const OMBRIX_VTL_TYPE& v, const NEXUS_TYPE& scan, const OMBRIX_REFLIST& list) {
    double best = 1e300;
    for (int k = 0; k < n; ++k) best = std::min(best, time_pass(v, scan, list));
    return best;
}

}  // namespace

int main() {
    Current_Instrm.name = "bench";
    NEXUS_TYPE scan;

    // (a) the same density on twice the area
    const int n = 600;
    const OMBRIX_REFLIST la = make_list(n, 256, 320, 100, 1), lb = make_list(2 * n, 256, 640, 100, 2);
    make_scan(scan, 256, 320, 100, la);
    const double ta = best_of(3, job(256, 320), scan, la);
    make_scan(scan, 256, 640, 100, lb);
    const double tb = best_of(3, job(256, 640), scan, lb);
    std::printf("first pass, box 40: %d reflections on 256 x 320 x 100: %.3f s; %d on 256 x 640 x 100: %.3f s\n", n, ta,
                2 * n, tb);
    std::printf("  ratio %.2f (goal <= 2.5)%s\n", tb / ta, vtlo_bench::Above(tb / ta, 2.5));

    // (b) the whole-scan test box of K12
    const int m = 40;
    double t[2] = {0, 0}, t40[2] = {0, 0};
    const int32_t frames[2] = {200, 400};
    for (int k = 0; k < 2; ++k) {
        const OMBRIX_REFLIST l = make_list(m, 256, 640, frames[k], 3);
        make_scan(scan, 256, 640, frames[k], l);
        Current_Instrm.name = "K12";
        t[k] = best_of(2, job(256, 640), scan, l);
        Current_Instrm.name = "bench";
        t40[k] = best_of(2, job(256, 640), scan, l);
    }
    std::printf("first pass, K12 whole-scan box, %d reflections on 256 x 640 x 200: %.3f s; x 400: %.3f s\n", m, t[0],
                t[1]);
    std::printf("  ratio %.2f (goal <= 2.5); under the 40 x 40 x 40 box: %.3f s and %.3f s%s\n", t[1] / t[0], t40[0],
                t40[1], vtlo_bench::Above(t[1] / t[0], 2.5));
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double counts_mb = 256.0 * 640.0 * 400.0 * 4.0 / 1048576.0;
    std::printf("  peak memory %.0f MB, one scan's counts %.0f MB (ratio %.2f)\n", ru.ru_maxrss / 1024.0, counts_mb,
                ru.ru_maxrss / 1024.0 / counts_mb);
    return 0;
}
