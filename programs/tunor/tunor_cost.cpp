// Tunor's spot prediction and cost function.
#include "programs/tunor/tunor_cost.h"

#include <array>
#include <cmath>
#include <iostream>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "programs/tunor/tunor_crystal.h"
#include "programs/tunor/tunor_listings.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

float Best_Distance = 1.0e30f;
LM_State_Vector Saved_State;
int32_t Tunor_Refused_Phase = 0;
std::string Tunor_Refused_Msg;
int32_t Tunor_Evaluations = 0;

namespace {

// The predictions of the parameter values the fit last stood at. A trial
// point the fit does not keep (every Jacobian column, every refused step)
// goes back to them by a copy, not by predicting every reflection again:
// the predictions depend on the state's values alone, the reflections and
// the fixed data do not change during a fit.
struct Kept_Prediction {
    bool valid = false;
    std::vector<float> value;
    std::vector<std::array<float, 3>> spots;
    int32_t unreachable = 0;
} Kept;

void Keep_Prediction() {
    Kept.valid = true;
    Kept.value = Tunor_State.value;
    Kept.spots = Tunor_Spot_Calc;
    Kept.unreachable = Tunor_Unreachable;
}

}  // namespace

void Reset_Tunor_Cost() {
    Best_Distance = 1.0e30f;
    Saved_State = LM_State_Vector();
    Tunor_Refused_Phase = 0;
    Tunor_Refused_Msg.clear();
    Tunor_Evaluations = 0;
    Kept = Kept_Prediction();
}

namespace {

constexpr double Deg = M_PI / 180.0;

float Tand(float a) { return static_cast<float>(std::tan(double(a) * Deg)); }
float Cosd(float a) { return static_cast<float>(std::cos(double(a) * Deg)); }

// First state-vector index (0-based) of phase p's block.
std::size_t Phase_Base(int32_t p) {
    std::size_t b = 6;
    for (int q = 1; q < p; ++q) b += 6 + 3 * Tunor_Phases[q - 1].nkv + 3 * Tunor_Phases[q - 1].ntwin;
    return b;
}

// Index vector of a reflection: (h, k, l) + sum m(k) kv(k), the propagation
// vectors taken from the state vector (the phase's values while fixed).
Vec3 Index_Vector(const Tunor_Reflection& r) {
    Vec3 q{static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]), static_cast<float>(r.hkl[2])};
    const int32_t p = r.phase;
    if (p < 1 || p > Tunor_Nphases) return q;
    const Tunor_Phase& ph = Tunor_Phases[p - 1];
    const std::size_t b = Phase_Base(p) + 6;
    const std::vector<float>& v = Tunor_State.value;
    for (int k = 0; k < ph.nkv; ++k) {
        const float m = static_cast<float>(r.hkl[3 + k]);
        for (int c = 0; c < 3; ++c) {
            const float kv = b + 3 * k + c < v.size() ? v[b + 3 * k + c] : ph.kv[k][c];
            q[c] += m * kv;
        }
    }
    return q;
}

// The calculated omega of a reflection (in (-180, 180] as Normal_Beam_Angles
// answers it, less the omega offset) at the turn nearest its observed omega,
// so that a spot observed at 190 degrees is 0 from one calculated at -170.
float Calc_Omega(float omega, const Tunor_Reflection& r) {
    return static_cast<float>(Angle_Nearest_Turn(omega, r.ang[1]));
}

// The gamma of a spot less its detector arm's, at the turn of the spot's
// gamma nearest the arm (a cylinder's position is that angle itself).
float Arm_Difference(float gamma, float arm) {
    return static_cast<float>(Angle_Nearest_Turn(gamma, arm) - double(arm));
}

// Prediction of reflection i into Tunor_Spot_Calc; false when its setting
// angles could not be computed (the angles are then 0).
bool Predict_One(int32_t i, bool four_circle) {
    const Tunor_Reflection& r = Tunor_Reflections[i];
    const int32_t p = std::min(std::max(r.phase, 1), Tunor_Max_Phases);
    const int32_t t = std::min(std::max(r.twin, 1), Tunor_Max_Twins);
    Mat3 ub = Tunor_Twin_UB[p - 1][t - 1];
    const float chi_off = Tunor_State.value.size() > 5 ? Tunor_State.value[5] : 0.0f;
    const float ome_off = Tunor_State.value.size() > 4 ? Tunor_State.value[4] : 0.0f;
    if (four_circle) ub = Mat_Mul(Chi_Mat(r.ang[2] + chi_off), Mat_Mul(Phi_Mat(r.ang[3]), ub));
    // The reflection file gives positions in the one laboratory frame of the
    // suite (x towards higher gamma, z up), as Ombrix's .qev writes them
    // whatever the instrument's BLFR: a z-down frame turns the detector's
    // stored axes, which Ombrix has undone, not the senses of the angles.
    int32_t sgn = 1;
    float angles[4] = {0, 0, 0, 0};
    int32_t status = 0;
    Normal_Beam_Angles(Current_Instrm.wave, ub, Index_Vector(r), sgn, Vec_View<float>(angles, 4), status);
    const float dg = Arm_Difference(angles[0], r.ang[0]);
    const float dn = four_circle ? angles[2] : angles[2] - r.ang[2];
    float xc = 0.0f, zc = 0.0f;
    Detector_Position(Current_Instrm, dg, dn, xc, zc);
    Tunor_Spot_Calc[i] = {xc, zc, Calc_Omega(angles[1] - ome_off, r)};
    return status == 0;
}

void Predict_All() {
    const bool fc = Tunor_Geom == "4c";
    if (!fc && Tunor_Geom != "nb") return;
    if (Tunor_Spot_Calc.size() < Tunor_Reflections.size()) Tunor_Spot_Calc.resize(Tunor_Reflections.size());
    int32_t bad = 0;
    for (int32_t i = 0; i < Tunor_Nref; ++i) bad += !Predict_One(i, fc);
    Tunor_Unreachable = bad;
}

}  // namespace

bool Detector_Position(const DIFFRACTOMETER_TYPE& instr, float dg, float dn, float& xc, float& zc) {
    const float d = instr.dist + instr.det_offsets[1];
    if (instr.ipsd == 2) {
        xc = d * Tand(dg) - instr.det_offsets[0];
        zc = d * Tand(dn) / Cosd(dg) - instr.det_offsets[2];
        return true;
    }
    if (instr.ipsd == 3) {
        const float ddg = d * dg;
        xc = static_cast<float>(double(ddg) * Deg) - instr.det_offsets[0];
        zc = d * Tand(dn) - instr.det_offsets[2];
        return true;
    }
    return false;
}

void Predict_Spots() {
    const int32_t refused = Build_Cells_And_UB();
    (void)refused;
    Predict_All();
}

void Predict_Spots_4C() {
    if (Tunor_Spot_Calc.size() < Tunor_Reflections.size()) Tunor_Spot_Calc.resize(Tunor_Reflections.size());
    int32_t bad = 0;
    for (int32_t i = 0; i < Tunor_Nref; ++i) bad += !Predict_One(i, true);
    Tunor_Unreachable = bad;
}

void Predict_Spots_NB() {
    for (int32_t i = 0; i < Tunor_Nref; ++i) {
        const Tunor_Reflection& r = Tunor_Reflections[i];
        Predict_Spot_NB(i, r, Tunor_Twin_UB[std::min(std::max(r.phase, 1), Tunor_Max_Phases) - 1]
                                           [std::min(std::max(r.twin, 1), Tunor_Max_Twins) - 1]);
    }
}

void Predict_Spot_NB(int32_t i, const Tunor_Reflection& r, const Mat3& ub) {
    if (i < 0 || static_cast<std::size_t>(i) >= Tunor_Spot_Calc.size()) return;
    int32_t sgn = 1;  // the laboratory frame, as in Predict_One
    float angles[4] = {0, 0, 0, 0};
    int32_t status = 0;
    Normal_Beam_Angles(Current_Instrm.wave, ub, Index_Vector(r), sgn, Vec_View<float>(angles, 4), status);
    float xc = 0.0f, zc = 0.0f;
    if (!Detector_Position(Current_Instrm, Arm_Difference(angles[0], r.ang[0]), angles[2] - r.ang[2], xc, zc))
        xc = zc = 0.0f;
    const float ome_off = Tunor_State.value.size() > 4 ? Tunor_State.value[4] : 0.0f;
    Tunor_Spot_Calc[i] = {xc, zc, Calc_Omega(angles[1] - ome_off, r)};
}

void Flip_Pixel_Origin(int32_t origin, int32_t nx, int32_t nz, float& x, float& z) {
    if (origin == 1) {
        z = static_cast<float>(nz) - z;
    } else if (origin == 2) {
        z = static_cast<float>(nz) - z;
        x = static_cast<float>(nx) - x;
    } else if (origin == 3) {
        x = static_cast<float>(nx) - x;
    }
}

void Spot_On_Detector(const DIFFRACTOMETER_TYPE& instr, int32_t origin, int32_t, float gd, float nd, float& px,
                      float& pz, float& xd, float& zd, float& gamma, float& nu, int32_t& status) {
    const float dg = Arm_Difference(gamma, gd), dn = nu - nd;
    float xc = 0, zc = 0;
    if (!Detector_Position(instr, dg, dn, xc, zc)) {
        gamma = dg;
        nu = dn;
        status = -1;
        return;
    }
    xd = xc;
    zd = zc;
    px = static_cast<float>(instr.nx) / 2.0f - xc / instr.cathode_gap;
    pz = static_cast<float>(instr.nz) / 2.0f + zc / instr.anode_gap;
    gamma = dg + gd;
    nu = dn + nd;
    Flip_Pixel_Origin(origin, instr.nx, instr.nz, px, pz);
    status = (px < 0.0f || px > static_cast<float>(instr.nx) || pz < 0.0f || pz > static_cast<float>(instr.nz)) ? -1 : 0;
}

void Detector_Convert(const DIFFRACTOMETER_TYPE& instr, int32_t origin, int32_t direction, float gd, float nd,
                      float& px, float& pz, float& xd, float& zd, float& gamma, float& nu, int32_t& status) {
    if (direction != 0) return Spot_On_Detector(instr, origin, direction, gd, nd, px, pz, xd, zd, gamma, nu, status);
    float x = px, z = pz;
    Flip_Pixel_Origin(origin, instr.nx, instr.nz, x, z);
    xd = (static_cast<float>(instr.nx) / 2.0f - x) * instr.cathode_gap;
    zd = (z - static_cast<float>(instr.nz) / 2.0f) * instr.anode_gap;
    float X, Y;
    if (instr.ipsd == 2) {
        X = xd + instr.det_offsets[0];
        Y = instr.dist + instr.det_offsets[1];
    } else if (instr.ipsd == 3) {
        X = instr.dist * std::sin(xd / instr.dist) + instr.det_offsets[0];
        Y = instr.dist * std::cos(xd / instr.dist) + instr.det_offsets[1];
    } else {
        status = -1;
        return;
    }
    const float Z = zd + instr.det_offsets[2];
    gamma = static_cast<float>(std::atan2(double(X), double(Y)) / Deg) + gd;
    nu = static_cast<float>(std::atan2(double(Z), std::sqrt(double(X) * X + double(Y) * Y)) / Deg) + nd;
    status = 0;
}

void Tunor_Cost(int32_t m, int32_t, Vec_View<const float> x, Vec_View<float> fvec, int32_t& iflag) {
    if (iflag == 1 || iflag == 2) ++Tunor_Evaluations;
    Saved_State = Tunor_State;
    Unpack_Free(x);
    State_To_Instrument();
    const int32_t refused = Build_Cells_And_UB();
    auto restore = [&]() {
        Tunor_State = Saved_State;
        State_To_Instrument();
        Build_Cells_And_UB();
        if (Kept.valid && Kept.value == Tunor_State.value) {
            Tunor_Spot_Calc = Kept.spots;
            Tunor_Unreachable = Kept.unreachable;
            return;
        }
        Predict_All();
        Keep_Prediction();
    };
    auto fill = [&](double* sd, double* sw, double* s) {
        const int32_t k = std::min(m / Tunor_Components, Tunor_Nref);
        for (int32_t i = 0; i < k; ++i) {
            const Tunor_Reflection& r = Tunor_Reflections[i];
            const std::array<float, 3>& c = Tunor_Spot_Calc[i];
            const float dx = r.x - c[0], dz = r.z - c[1], dw = r.ang[1] - c[2];
            const float d2 = dx * dx + dz * dz;
            fvec(3 * i + 1) = 4.0f * dx;
            fvec(3 * i + 2) = 4.0f * dz;
            fvec(3 * i + 3) = 4.0f * dw;
            if (sd) {
                *sd += std::sqrt(d2);
                *sw += std::fabs(dw);
                *s += std::sqrt(d2 + dw * dw);
            }
        }
        for (int32_t i = Tunor_Components * k + 1; i <= m; ++i) fvec(i) = 0.0f;
    };
    if (refused != 0) {
        // A trial cell the library refuses: the fit ends at its last accepted point.
        if (Tunor_Refused_Phase == 0) {
            Tunor_Refused_Phase = refused;
            Tunor_Refused_Msg = std::string(Trim_Right(Lib_Error.msg));
        }
        restore();
        fill(nullptr, nullptr, nullptr);
        iflag = -1;
        return;
    }
    Predict_All();
    double sd = 0, sw = 0, s = 0;
    fill(&sd, &sw, &s);
    const float nref = static_cast<float>(std::max(Tunor_Nref, 1));
    const float mean = static_cast<float>(s) / nref;
    if (iflag == 1 && mean < Best_Distance) {
        ++Tunor_Cond.cycle;
        if (Tunor_Log.is_open()) {
            Write_Cycle(Tunor_Log);
            Write_Instrument_Parameters(Tunor_Log);
            Write_Phases(Tunor_Log);
        }
        std::cout << Fmt("(4X,A,I5)", "Iteration number: ", Tunor_Cond.cycle) << '\n'
                  << Fmt("(8X,A,F8.4,1X,A)", "Average distance (detector):      ",
                         Fmt_Lossless(static_cast<float>(sd) / nref), "mm")
                  << '\n'
                  << Fmt("(8X,A,F8.4,1X,A)", "Average distance (omega):         ",
                         Fmt_Lossless(static_cast<float>(sw) / nref), "deg")
                  << '\n'
                  << Fmt("(8X,A,F8.4)", "Average distance (detector+omega):", Fmt_Lossless(mean)) << '\n';
        Best_Distance = mean;
        Keep_Prediction();
        return;
    }
    if (iflag == 1 || iflag == 2) restore();
}

}  // namespace vtlo
