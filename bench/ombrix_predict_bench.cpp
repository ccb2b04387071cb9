// Ombrix prediction with many satellites: three phases, two domains each,
// k-vectors combined into q-sets, on one omega scan held in memory, timed
// with N and with 4N propagation vectors per phase in the same run. The
// repeat test of the satellites is hashed, so the time grows with the number
// of candidates (ratio near 4, goal at most 5), not with its square.
//
// The reflection list is kept from one repetition to the next, as Ombrix's
// run keeps its list from scan to scan: a new list of 10^5 reflections
// (53 MB of records) is fresh memory, more than the C library keeps for
// reuse (32 MB), so the system would fill it page by page at every
// repetition of the large case and in none but the first of the small one,
// and the ratio would measure that instead of the prediction.
#include <chrono>
#include <cstdio>

#include "bench/bench_support.h"
#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_phases.h"
#include "programs/ombrix/ombrix_predict.h"
#include "reflections/vtlo_reflections.h"

using namespace vtlo;

namespace {

void set_instrument() {
    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    in.name = "bench";
    in.wave = 0.8f;
    in.nx = 4000;
    in.nz = 4000;
    in.cathode_gap = in.anode_gap = 1.0f;
    in.dist = 300.0f;
    in.ipsd = 2;
    in.det_offsets = {0, 0, 0};
    in.num_ang = 0;
    in.ang_offsets = {};
}

void set_scan(NEXUS_TYPE& s) {
    INITIALIZE_NEXUS(s);
    s.nframes = 721;
    s.angles.allocate({8, s.nframes});
    for (int f = 1; f <= s.nframes; ++f) {
        s.angles(3, f) = -180.0f + 0.5f * static_cast<float>(f - 1);
        s.angles(4, f) = 80.0f;
    }
    s.scan_start = -180.0f;
    s.scan_step = 0.5f;
    s.scan_width = 360.0f;
    s.scan_type = "omega";
    s.geometry = "NB";
}

// Phase p of three: a small cell, two domains, nk k-vectors and nq sets.
void set_phase(OMBRIX_PHASE_TYPE& ph, int p, int nsets) {
    const float a = 7.0f + static_cast<float>(p);
    const float c0 = 0.8f, s0 = 0.6f;
    ph.ndom = 2;
    ph.ub[0] = {{{1 / a, 0, 0}, {0, 1 / (a + 0.5f), 0}, {0, 0, 1 / (a + 1.0f)}}};
    ph.ub[1] = {{{c0 / a, s0 / (a + 0.5f), 0}, {-s0 / a, c0 / (a + 0.5f), 0}, {0, 0, 1 / (a + 1.0f)}}};
    SET_CRYSTAL_CELL({a, a + 0.5f, a + 1.0f}, {90, 90, 90}, ph.cell);
    ph.prop.clear();
    for (int j = 1; j <= nsets; ++j) {
        Vec3 q{0.013f * static_cast<float>(j) + 0.1f * static_cast<float>(p), 0.021f * static_cast<float>(j % 7),
               0.017f * static_cast<float>(j % 5) + 0.003f};
        ph.prop.push_back(q);
        ph.prop.push_back({-q[0], -q[1], -q[2]});
    }
    ph.nprop = static_cast<int32_t>(ph.prop.size());
    Gen_Reflection_List(ph.cell, 0.0f, 0.32f, ph.reflections, nullptr);
}

double run(int nsets, std::size_t& n_out, int32_t& nprop) {
    OMBRIX_PHASES phases;
    for (int p = 0; p < 3; ++p) set_phase(phases[static_cast<std::size_t>(p)], p, nsets);
    nprop = phases[0].nprop;
    double best = 1e30;
    OMBRIX_REFLIST list;
    for (int rep = 0; rep < 3; ++rep) {
        NEXUS_TYPE scan;
        set_scan(scan);
        auto t0 = std::chrono::steady_clock::now();
        predict_reflections(scan, phases, 3, 1.0f, list, 0.0f);
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, t);
        n_out = list.size();
    }
    return best;
}

}  // namespace

int main() {
    set_instrument();
    std::size_t n1 = 0, n4 = 0;
    int32_t p1 = 0, p4 = 0;
    const double t1 = run(3, n1, p1);
    const double t4 = run(12, n4, p4);
    std::printf("ombrix_predict: %d vectors per phase: %.4f s, %zu reflections\n", p1, t1, n1);
    std::printf("ombrix_predict: %d vectors per phase: %.4f s, %zu reflections\n", p4, t4, n4);
    std::printf("ombrix_predict: ratio of times %.2f (vectors x4, reflections x%.2f; goal <= 5)%s\n", t4 / t1,
                static_cast<double>(n4) / static_cast<double>(n1 ? n1 : 1), vtlo_bench::Above(t4 / t1, 5));
    return 0;
}
