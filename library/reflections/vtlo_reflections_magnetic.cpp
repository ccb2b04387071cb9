// Magnetic absence test and the absence codes of one reflection.
#include <algorithm>
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "reflections/vtlo_reflections.h"
#include "reflections/vtlo_reflections_work.h"
#include "runtime/vtlo_convert.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

using namespace refl_detail;

namespace {

// nint(cos(2 pi s)) with the cosine in double, rounded to single precision.
int32_t phase_sign(float s) {
    // Gives 1 for whole s, -1 for half-integer s and 0 for s = 0.25. The value also stays 0 when
    // the conversion fails.
    const float q = static_cast<float>(std::cos(6.283185307179586 * static_cast<double>(s)));
    int32_t m = 0;
    Checked_Nint(static_cast<double>(q), m);
    return m;
}

float phase_of(const std::vector<int32_t>& h, const float* t, int n) {
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += static_cast<float>(h[static_cast<std::size_t>(i)]) * t[i];
    return s;
}

}  // namespace

namespace refl_detail {

// The rule depends on mag_type. T is read only for types 1 and 3, so the other types may pass an
// empty table.
bool Mh_Absent(const Op_Table& T, const SPG_TYPE& spg, const int32_t* h, int nvec) {
    switch (spg.mag_type) {
        case 1:
        case 3: {
            // Without operators nothing can contribute, and the vector counts as absent.
            if (spg.multip <= 0) return true;
            const int n = T.n;
            std::vector<int32_t> v(h, h + n), hr(static_cast<std::size_t>(n));
            Matrix<int32_t> W(n, n, 0);
            int32_t S = 0;
            for (int k = 0; k < T.multip; ++k) {
                Apply(T, k, v.data(), hr.data());
                // Only operators that map h onto itself enter the sum. The identity alone gives
                // trace 3 in three dimensions; adding a pure translation (0,0,1/2) contributes -3
                // for h = (0,0,1), so S is 0 and h is absent.
                if (hr != v) continue;
                const int32_t m = phase_sign(phase_of(v, T.tr(k), n));
                const int32_t* R = T.rot(k);
                int32_t* w = W.data();
                // W = m R (a few dozen products: never worth a thread)
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < n; ++i) w[i * n + j] = m * R[i * n + j];
                S += Trace_I(W);
            }
            return S == 0;
        }
        case 2:
            return true;
        case 4: {
            bool absent = true;
            // Guards against a vector or a translation table with fewer entries than the other.
            const int n = std::min(nvec, spg.alat_tr.rows());
            for (int a = 1; a <= spg.num_alat && a <= spg.alat_tr.cols(); ++a) {
                float s = 0.0f;
                for (int i = 1; i <= n; ++i) s += static_cast<float>(h[i - 1]) * Rational_To_Real(spg.alat_tr(i, a));
                // One translation with a half-integer product is enough for presence. With
                // (0,0,1/2), the vector (0,0,1) gives -1 and is present, while (0,0,2) gives 1 and
                // stays absent.
                if (phase_sign(s) == -1) absent = false;
            }
            return absent;
        }
        default:
            return false;
    }
}

}  // namespace refl_detail

bool MH_ABSENT(Vec_View<const int32_t> h, const SPG_TYPE& spg) {
    std::vector<int32_t> v(static_cast<std::size_t>(std::max(h.size(), 0)));
    for (int i = 1; i <= h.size(); ++i) v[static_cast<std::size_t>(i - 1)] = h(i);
    const bool table = spg.mag_type == 1 || spg.mag_type == 3;
    // Grouping equal rotations would not pay off for a single test, so it is switched off.
    const Op_Table T = table ? Make_Op_Table(spg, h.size(), false) : Op_Table();
    return Mh_Absent(T, spg, v.data(), h.size());
}

std::array<int32_t, 4> Get_Absence_Codes(Vec_View<const int32_t> h, const SPG_TYPE& spg, bool mag_test) {
    std::array<int32_t, 4> codes{0, 0, 0, 0};
    // Centring is decided first, and its codes are returned without any further test.
    if (spg.num_lat > 0 && Is_Centring_Absent(h, spg.lat_tr, spg.num_lat)) {
        codes = {1, 1, 1, 2};
        return codes;
    }
    if (Is_Absent_In_Group(h, spg)) {
        codes[1] = 1;
        if (spg.mag_type != 2 && mag_test) {
            if (MH_ABSENT(h, spg))
                codes[2] = 1;
            else
                codes[3] = 1;
        }
    } else {
        codes[1] = 0;
        // In this branch the last code is 2 when the magnetic test finds the vector present,
        // whereas an absent nuclear reflection gets 1 there.
        if (spg.mag_type != 2) codes[3] = MH_ABSENT(h, spg) ? 0 : 2;
    }
    return codes;
}

}  // namespace vtlo
