// Turns of an angle: the whole-turn comparisons of computed angles with
// scanned ranges, given angles and motor limits.
#include <cmath>

#include "foundation/vtlo_maths.h"

namespace vtlo {

int64_t Angle_Turns(double a, double lo, double hi, double& first) {
    first = a;
    if (!std::isfinite(a) || !std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return 0;
    // k from ceil((lo - a) / 360) to floor((hi - a) / 360); each bound then
    // checked on the turn itself, so that the rounding of the quotient never
    // takes a turn just outside the range or leaves one just inside it.
    double klo = std::ceil((lo - a) / 360.0), khi = std::floor((hi - a) / 360.0);
    if (a + 360.0 * (klo - 1.0) >= lo) klo -= 1.0;
    if (a + 360.0 * klo < lo) klo += 1.0;
    if (a + 360.0 * (khi + 1.0) <= hi) khi += 1.0;
    if (a + 360.0 * khi > hi) khi -= 1.0;
    if (khi < klo) return 0;
    first = a + 360.0 * klo;
    const double n = khi - klo + 1.0;
    // a range of more than 2^62 turns is not an angle range anyone measures
    return n < 4.6e18 ? static_cast<int64_t>(n) : int64_t{4611686018427387904};
}

bool Angle_Turn_Within(double a, double lo, double hi) {
    double first = 0.0;
    return Angle_Turns(a, lo, hi, first) > 0;
}

double Angle_Nearest_Turn(double a, double reference) {
    if (!std::isfinite(a) || !std::isfinite(reference)) return a;
    // no angle lies that many turns from what it is compared with: a value
    // that far off (an offset of 1e30) stays what it is, not a turn of it
    // that rounding made up
    if (std::fabs(reference - a) > Angle_Turns_Apart) return a;
    double t = a + 360.0 * std::round((reference - a) / 360.0);
    // of two turns 180 away either side, the lower
    if (t - reference >= 180.0) t -= 360.0;
    if (reference - t > 180.0) t += 360.0;
    return t;
}

double Angle_Fold_180(double a) {
    if (!std::isfinite(a) || (a >= -180.0 && a <= 180.0)) return a;
    double t = std::fmod(a, 360.0);  // exact, of the sign of a
    if (t > 180.0)
        t -= 360.0;
    else if (t < -180.0)
        t += 360.0;
    return t;
}

double Angle_Fold_180_Open_Below(double a) {
    const double t = Angle_Fold_180(a);
    return t == -180.0 ? 180.0 : t;
}

}  // namespace vtlo
