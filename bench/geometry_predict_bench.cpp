// Prediction path: 10^6 reflections through Normal_Beam_Angles and then
// PSD_Convert (angles to pixel, binning 1, origin 3), against the same
// formulas written inline here without the error record. Prints both times
// and the ratio (library / inline; target within 1.3).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/bench_support.h"
#include "geometry/vtlo_sxtal_geom.h"

namespace {

constexpr double Deg = std::numbers::pi / 180.0;

// The inline reference: normal-beam angles and the flat-detector pixel.
bool Inline_Predict(float wave, const vtlo::Mat3& ub, const vtlo::Vec3& h, const vtlo::DIFFRACTOMETER_TYPE& d,
                    float gD, float nD, float& px, float& pz) {
    double z[3];
    for (int i = 0; i < 3; ++i) z[i] = double(ub[i][0]) * h[0] + double(ub[i][1]) * h[1] + double(ub[i][2]) * h[2];
    const double r2 = z[0] * z[0] + z[1] * z[1], q = std::sqrt(r2 + z[2] * z[2]);
    if (q < 1e-6) return false;
    const double s = 0.5 * wave * q;
    if (std::fabs(s) > 1) return false;
    const double n = z[2] * wave;
    if (std::fabs(n) > 1 || r2 < 1e-5) return false;
    const double cn = std::sqrt(1 - n * n), cg = (2 - double(wave) * wave * r2 - n * n) / (2 * cn);
    if (std::fabs(cg) > 1) return false;
    const double ga = std::acos(cg) / Deg, nu = std::asin(n) / Deg, th = std::asin(s) / Deg;
    const double sg = std::sqrt(1 - cg * cg), p = 1 - cn * cg;
    const double om = std::atan2(z[0] * p + z[1] * cn * sg, z[0] * cn * sg - z[1] * p) / Deg;
    const double dg = ga - gD, dn = nu - nD, R = d.det_offsets[1] + double(d.dist);
    const double x = std::tan(dg * Deg) * R - d.det_offsets[0];
    const double zz = R * std::tan(dn * Deg) / std::cos(dg * Deg) - d.det_offsets[2];
    px = float(d.nx / 2.0 + x / d.cathode_gap);
    pz = float(d.nz / 2.0 + zz / d.anode_gap);
    return std::isfinite(om + th);
}

}  // namespace

int main() {
    const int n = 1000000;
    vtlo::DIFFRACTOMETER_TYPE d;
    d.ipsd = 2;
    d.dist = 488;
    d.nx = 640;
    d.nz = 256;
    d.cathode_gap = 2;
    d.anode_gap = 1.6f;
    const vtlo::Mat3 ub{{{0.08f, 0.01f, 0.0f}, {-0.01f, 0.09f, 0.02f}, {0.0f, -0.02f, 0.1f}}};
    std::vector<vtlo::Vec3> h(n);
    uint64_t s = 88172645463325252ull;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return int((s >> 33) % 21) - 10;
    };
    for (auto& v : h) v = {float(next()), float(next()), float(next())};
    using clk = std::chrono::steady_clock;
    double sink1 = 0, sink2 = 0;
    const float wave = 1.2f, gD = 40, nD = 0;

    // Both loops run in turn several times. A busy machine slows both of a
    // pair alike, so the figure is the median ratio of the pairs; the best
    // times are printed beside it.
    constexpr int reps = 7;
    double ti = 1e30, tl = 1e30;
    std::vector<double> ratios;
    for (int rep = 0; rep < reps; ++rep) {
        auto t0 = clk::now();
        for (int i = 0; i < n; ++i) {
            float px, pz;
            if (Inline_Predict(wave, ub, h[i], d, gD, nD, px, pz)) sink1 += px + pz;
        }
        auto t1 = clk::now();
        for (int i = 0; i < n; ++i) {
            float ang[4];
            int32_t sgn = 1, status = 0;
            vtlo::Normal_Beam_Angles(wave, ub, h[i], sgn, vtlo::Vec_View<float>(ang, 4), status);
            if (status != 0) continue;
            float px = 0, pz = 0, x, z, ga = ang[0], nu = ang[2];
            vtlo::PSD_Convert(d, 1, 1, gD, nD, px, pz, x, z, ga, nu, false, 3);
            sink2 += px + pz;
        }
        auto t2 = clk::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        const double b = std::chrono::duration<double>(t2 - t1).count();
        ti = std::min(ti, a);
        tl = std::min(tl, b);
        ratios.push_back(b / a);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("prediction of %d reflections (%d runs): best inline %.3f s, best library %.3f s, "
                "median ratio %.2f (target <= 1.3)%s\n",
                n, reps, ti, tl, ratios[reps / 2], vtlo_bench::Above(ratios[reps / 2], 1.3));
    std::printf("checksums %.6g %.6g\n", sink1, sink2);
    return 0;
}
