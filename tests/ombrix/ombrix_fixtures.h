// Small in-memory scans and job records for the Ombrix pass tests: a flat
// background with top-hat blocks of counts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_types.h"

namespace ombrix_test {

using namespace vtlo;

// The job defaults of the parameter reader, on an area of nz rows, nx columns.
inline OMBRIX_VTL_TYPE job(int32_t nz, int32_t nx) {
    OMBRIX_VTL_TYPE v;
    v.max_iter = 5;
    v.Size = 20;
    v.Zmin = 1;
    v.Zmax = nz;
    v.Xmin = 1;
    v.Xmax = nx;
    v.fex_p = 1.1f;
    v.fex_b = 1.2f;
    v.dmask = 50.0f;
    v.overlap = 9.0f;
    v.Nsigma = 5.0f;
    v.Signoi = 2.0f;
    v.srang = {0.0f, 1.0f};
    v.stl_limit = 1.0f;
    v.monitor = 100000.0f;
    v.use_library = true;
    v.integrate = true;
    v.method = "box";
    v.filecod = "job";
    v.nphases = 1;
    return v;
}

// The constructor sets neither monitor nor time; a test that needs one calls monitor() or time(),
// which raise the flag and fill each frame. Indices of counts run from 1 in the order z, x, frame.
struct Scan {
    NEXUS_TYPE s;
    Scan(int32_t nz, int32_t nx, int32_t nf, int32_t background, float step = 0.1f) {
        INITIALIZE_NEXUS(s, {nz, nx, nf});
        s.scan_type = "omega";
        s.scan_step = step;
        s.scan_start = 10.0f;
        // The frames enclose one step fewer than their number: 20 frames of 0.1 span 1.9.
        s.scan_width = step * static_cast<float>(nf - 1);
        s.filcod = "s1";
        s.geometry = "4C";
        for (int32_t f = 1; f <= nf; ++f) {
            // Row 3 follows the scan, so with a step of 0.1 frame 10 stands at 10.9. Row 4 stays
            // at 40, the same gamma that reflection() predicts.
            s.angles(3, f) = 10.0f + step * static_cast<float>(f - 1);
            s.angles(4, f) = 40.0f;
        }
        for (std::size_t k = 0; k < s.counts.size(); ++k) s.counts.data()[k] = background;
    }
    // Adds value to every cell of z0..z1, x0..x1, f0..f1.
    void block(int32_t z0, int32_t z1, int32_t x0, int32_t x1, int32_t f0, int32_t f1, int32_t value) {
        // Both limits are included: 18..22, 18..22, 9..11 with 100 raises 5 * 5 * 3 = 75 cells,
        // 7500 counts in all.
        for (int32_t f = f0; f <= f1; ++f)
            for (int32_t x = x0; x <= x1; ++x)
                for (int32_t z = z0; z <= z1; ++z) s.counts(z, x, f) += value;
    }
    void monitor(float m) {
        s.is_monitor = true;
        for (int32_t f = 1; f <= s.nframes; ++f) s.monitor(f) = m;
    }
    void time(float t) {
        s.is_timef = true;
        for (int32_t f = 1; f <= s.nframes; ++f) s.timef(f) = t;
    }
};

inline TYPE_OMBRIX_REFLECTION reflection(float z, float x, float f, std::array<float, 3> hkl = {1, 2, 3}) {
    TYPE_OMBRIX_REFLECTION r;
    r.pred_centre = {z, x, f};
    r.z_calc = z;
    r.x_calc = x;
    r.frame_calc = f;
    r.refl_hkl = hkl;
    r.phase_index = 1;
    r.domain_index = 1;
    r.gamma_calc = 40.0f;
    r.nu_calc = 0.0f;
    r.lorentz = 0.5f;
    return r;
}

// Overwrites the global instrument, which keeps these values until the next call. The two gaps
// differ, so an exchange of x and z shows up in the mm positions.
inline void instrument(const char* name, int32_t nz, int32_t nx) {
    Current_Instrm.name = name;
    Current_Instrm.nz = nz;
    Current_Instrm.nx = nx;
    Current_Instrm.cathode_gap = 2.0f;
    Current_Instrm.anode_gap = 3.0f;
}

}  // namespace ombrix_test
