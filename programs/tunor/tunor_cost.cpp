// Tunor's spot prediction and cost function.
#include "programs/tunor/tunor_cost.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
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

// What the setting angles of every reflection depend on besides the
// reflection itself: the geometry, the wavelength, the chi offset, the
// working UB matrices and the propagation vectors.
struct Angle_Inputs {
    bool valid = false;
    bool four_circle = false;
    float wave = 0, chi_off = 0;
    int32_t nphases = 0;
    std::array<std::array<Mat3, Tunor_Max_Twins>, Tunor_Max_Phases> ub{};
    std::array<int32_t, Tunor_Max_Phases> nkv{};
    std::array<std::array<Vec3, Tunor_Max_Kv>, Tunor_Max_Phases> kv{};
};

// What the prediction of a reflection computed, with its arguments: the
// circle matrices, the setting angles (with the reflection's own values
// they depend on) and the detector's trigonometric terms. An evaluation
// takes a value again where its arguments are the same to the bit (one that
// moves only the detector offsets or the omega offset keeps every
// reflection's setting angles; one that moves no circle offset keeps its
// circle matrices), so that a value taken again is the one the same
// arithmetic would give.
struct Reflection_Memo {
    bool has_phi = false, has_chi = false, has_angles = false;
    float phi_arg = 0, chi_arg = 0;
    Mat3 phi{}, chi{};
    // gamma, omega and nu of Normal_Beam_Angles, whether the reflection was
    // reached, and the reflection's values they were computed from
    std::array<float, 3> angles{};
    bool reached = false;
    int32_t phase = 0, twin = 0;
    std::array<int32_t, 6> hkl{};
    float chi_ang = 0, phi_ang = 0;
    // detector kind 2: tan(dg), tan(dn), cos(dg); kind 3: tan(dn); 0: none
    int32_t kind = 0;
    float dg = 0, dn = 0, tan_dg = 0, tan_dn = 0, cos_dg = 0;
};

// The memo of one evaluation: its angle inputs and every reflection's entry
// (each entry is rewritten by every evaluation, so all of them belong to
// `inputs`).
struct Memo_Set {
    Angle_Inputs inputs;
    std::vector<Reflection_Memo> entries;
};

// The predictions of the parameter values the fit last stood at. A trial
// point the fit does not keep (every Jacobian column, every refused step)
// goes back to them by a copy, not by predicting every reflection again:
// the predictions depend on the state's values alone, the reflections and
// the fixed data do not change during a fit. `memo` is what those
// predictions computed; Work_Memo what the latest one computed.
struct Kept_Prediction {
    bool valid = false;
    std::vector<float> value;
    std::vector<std::array<float, 3>> spots;
    int32_t unreachable = 0;
    Memo_Set memo;
} Kept;
Memo_Set Work_Memo;

// The terms of each reflection's distances, by the latest residuals:
// sqrt(dx^2 + dz^2), |domega| and sqrt(dx^2 + dz^2 + domega^2).
std::vector<std::array<float, 3>> Distance_Terms;

void Keep_Prediction() {
    Kept.valid = true;
    Kept.value = Tunor_State.value;
    Kept.spots = Tunor_Spot_Calc;
    Kept.unreachable = Tunor_Unreachable;
    // the latest prediction is the one kept: its memo becomes the kept one
    std::swap(Kept.memo, Work_Memo);
}

}  // namespace

void Reset_Tunor_Cost() {
    Best_Distance = 1.0e30f;
    Saved_State = LM_State_Vector();
    Tunor_Refused_Phase = 0;
    Tunor_Refused_Msg.clear();
    Tunor_Evaluations = 0;
    Kept = Kept_Prediction();
    Work_Memo = Memo_Set();
    Distance_Terms.clear();
}

namespace {

constexpr double Deg = M_PI / 180.0;

// Nanoseconds of one thread for the residuals and distance terms of one
// reflection, on this machine.
constexpr double Residual_Ns = 20.0;

float Tand(float a) { return static_cast<float>(std::tan(double(a) * Deg)); }
float Cosd(float a) { return static_cast<float>(std::cos(double(a) * Deg)); }

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
template <class T>
bool Same_Bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A circle's matrix for the angle `arg`: this evaluation's own where it was
// made for the same angle to the bit, else the kept memo's where that was,
// else made anew.
void Circle_Matrix(bool& has, float& at, Mat3& m, bool kept_has, float kept_at, const Mat3& kept_m,
                   float arg, Mat3 (*make)(float)) {
    if (has && Same(at, arg)) return;
    m = kept_has && Same(kept_at, arg) ? kept_m : make(arg);
    at = arg;
    has = true;
}

// First state-vector index (0-based) of phase p's block.
std::size_t Phase_Base(int32_t p) {
    std::size_t b = 6;
    for (int q = 1; q < p; ++q) b += 6 + 3 * Tunor_Phases[q - 1].nkv + 3 * Tunor_Phases[q - 1].ntwin;
    return b;
}

// What the predictions of one evaluation share, taken once: the geometry,
// the wavelength, the circle offsets, the detector, the working UB matrices
// and the propagation vectors of every phase, from the state vector (the
// phase's values while fixed).
struct Prediction_Frame {
    bool four_circle = false;
    float wave = 0, chi_off = 0, ome_off = 0;
    int32_t ipsd = 0;
    float d = 0, ox = 0, oz = 0;  // distance + offset y; offsets x and z
    std::array<std::array<Mat3, Tunor_Max_Twins>, Tunor_Max_Phases> ub{};
    std::array<int32_t, Tunor_Max_Phases> nkv{};
    std::array<std::array<Vec3, Tunor_Max_Kv>, Tunor_Max_Phases> kv{};
};

Prediction_Frame Frame_Of(bool four_circle) {
    Prediction_Frame f;
    f.four_circle = four_circle;
    const std::vector<float>& v = Tunor_State.value;
    f.wave = Current_Instrm.wave;
    f.chi_off = v.size() > 5 ? v[5] : 0.0f;
    f.ome_off = v.size() > 4 ? v[4] : 0.0f;
    f.ipsd = Current_Instrm.ipsd;
    f.ub = Tunor_Twin_UB;
    f.d = Current_Instrm.dist + Current_Instrm.det_offsets[1];
    f.ox = Current_Instrm.det_offsets[0];
    f.oz = Current_Instrm.det_offsets[2];
    for (int32_t p = 1; p <= std::min(Tunor_Nphases, Tunor_Max_Phases); ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p - 1];
        const std::size_t b = Phase_Base(p) + 6;
        f.nkv[p - 1] = std::min(std::max(ph.nkv, 0), Tunor_Max_Kv);
        for (int k = 0; k < f.nkv[p - 1]; ++k)
            for (int c = 0; c < 3; ++c)
                f.kv[p - 1][k][c] = b + 3 * k + c < v.size() ? v[b + 3 * k + c] : ph.kv[k][c];
    }
    return f;
}

// Index vector of a reflection: (h, k, l) + sum m(k) kv(k).
Vec3 Index_Vector(const Prediction_Frame& f, const Tunor_Reflection& r) {
    Vec3 q{static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]), static_cast<float>(r.hkl[2])};
    const int32_t p = r.phase;
    if (p < 1 || p > Tunor_Nphases || p > Tunor_Max_Phases) return q;
    for (int k = 0; k < f.nkv[p - 1]; ++k) {
        const float m = static_cast<float>(r.hkl[3 + k]);
        for (int c = 0; c < 3; ++c) q[c] += m * f.kv[p - 1][k][c];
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

// The detector position of a beam at dg, dn (degrees) from its trigonometric
// terms: the arithmetic of Detector_Position.
void Position_From_Terms(int32_t kind, float d, float ox, float oz, float dg, float tan_dg, float tan_dn,
                         float cos_dg, float& xc, float& zc) {
    if (kind == 2) {
        xc = d * tan_dg - ox;
        zc = d * tan_dn / cos_dg - oz;
    } else if (kind == 3) {
        const float ddg = d * dg;
        xc = static_cast<float>(double(ddg) * Deg) - ox;
        zc = d * tan_dn - oz;
    }
}

bool Same_Inputs(const Angle_Inputs& a, const Angle_Inputs& b) {
    if (!a.valid || !b.valid || a.four_circle != b.four_circle || a.nphases != b.nphases) return false;
    if (!Same(a.wave, b.wave) || (a.four_circle && !Same(a.chi_off, b.chi_off))) return false;
    return Same_Bits(a.ub, b.ub) && a.nkv == b.nkv && Same_Bits(a.kv, b.kv);
}

Angle_Inputs Inputs_Of(const Prediction_Frame& f) {
    Angle_Inputs in;
    in.valid = true;
    in.four_circle = f.four_circle;
    in.wave = f.wave;
    in.chi_off = f.four_circle ? f.chi_off : 0.0f;
    in.nphases = Tunor_Nphases;
    in.ub = f.ub;
    in.nkv = f.nkv;
    in.kv = f.kv;
    return in;
}

// The reflection's own values its setting angles depend on, as the memo holds them.
bool Same_Reflection(const Reflection_Memo& m, const Tunor_Reflection& r, bool four_circle) {
    return m.has_angles && m.phase == r.phase && m.twin == r.twin && m.hkl == r.hkl &&
           (!four_circle || (Same(m.chi_ang, r.ang[2]) && Same(m.phi_ang, r.ang[3])));
}

// Prediction of reflection r into spot; false when its setting angles could
// not be computed (the angles are then 0). `work` receives what it computed,
// or took again from `work` itself (the latest prediction) or `kept`;
// work_same and kept_same say whether their angle inputs are this
// evaluation's.
bool Predict_One(const Prediction_Frame& f, const Tunor_Reflection& r, const Reflection_Memo& kept, bool kept_same,
                 Reflection_Memo& work, bool work_same, std::array<float, 3>& spot) {
    if (!(work_same && Same_Reflection(work, r, f.four_circle))) {
        if (kept_same && Same_Reflection(kept, r, f.four_circle)) {
            work.angles = kept.angles;
            work.reached = kept.reached;
        } else {
            const int32_t p = std::min(std::max(r.phase, 1), Tunor_Max_Phases);
            const int32_t t = std::min(std::max(r.twin, 1), Tunor_Max_Twins);
            Mat3 ub = f.ub[p - 1][t - 1];
            if (f.four_circle) {
                Circle_Matrix(work.has_chi, work.chi_arg, work.chi, kept.has_chi, kept.chi_arg,
                              kept.chi, r.ang[2] + f.chi_off, Chi_Mat);
                Circle_Matrix(work.has_phi, work.phi_arg, work.phi, kept.has_phi, kept.phi_arg,
                              kept.phi, r.ang[3], Phi_Mat);
                ub = Mat_Mul(work.chi, Mat_Mul(work.phi, ub));
            }
            // The reflection file gives positions in the one laboratory
            // frame of the suite (x towards higher gamma, z up), as Ombrix's
            // .qev writes them whatever the instrument's BLFR: a z-down frame
            // turns the detector's stored axes, which Ombrix has undone, not
            // the senses of the angles.
            int32_t sgn = 1;
            float angles[4] = {0, 0, 0, 0};
            int32_t status = 0;
            Normal_Beam_Angles(f.wave, ub, Index_Vector(f, r), sgn, Vec_View<float>(angles, 4), status);
            work.angles = {angles[0], angles[1], angles[2]};
            work.reached = status == 0;
        }
        work.phase = r.phase;
        work.twin = r.twin;
        work.hkl = r.hkl;
        work.chi_ang = r.ang[2];
        work.phi_ang = r.ang[3];
        work.has_angles = true;
    }
    const std::array<float, 3>& angles = work.angles;
    const float dg = Arm_Difference(angles[0], r.ang[0]);
    const float dn = f.four_circle ? angles[2] : angles[2] - r.ang[2];
    float xc = 0.0f, zc = 0.0f;
    if (f.ipsd == 2 || f.ipsd == 3) {
        auto same_terms = [&](const Reflection_Memo& m) {
            return m.kind == f.ipsd && Same(m.dg, dg) && Same(m.dn, dn);
        };
        if (!same_terms(work)) {
            if (same_terms(kept)) {
                work.tan_dg = kept.tan_dg;
                work.tan_dn = kept.tan_dn;
                work.cos_dg = kept.cos_dg;
            } else {
                work.tan_dn = Tand(dn);
                if (f.ipsd == 2) {
                    work.tan_dg = Tand(dg);
                    work.cos_dg = Cosd(dg);
                }
            }
            work.kind = f.ipsd;
            work.dg = dg;
            work.dn = dn;
        }
        Position_From_Terms(f.ipsd, f.d, f.ox, f.oz, dg, work.tan_dg, work.tan_dn, work.cos_dg, xc, zc);
    }
    spot = {xc, zc, Calc_Omega(angles[1] - f.ome_off, r)};
    return work.reached;
}

// The residuals of a reflection from its spot: 4 dx, 4 dz and 4 domega into
// out(1..3), and the terms of its distances into terms (when not null).
template <class Out>
void Residuals_Of(const Tunor_Reflection& r, const std::array<float, 3>& c, Out out, std::array<float, 3>* terms) {
    const float dx = r.x - c[0], dz = r.z - c[1], dw = r.ang[1] - c[2];
    const float d2 = dx * dx + dz * dz;
    out(1) = 4.0f * dx;
    out(2) = 4.0f * dz;
    out(3) = 4.0f * dw;
    if (terms) *terms = {std::sqrt(d2), std::fabs(dw), std::sqrt(d2 + dw * dw)};
}

// Where the residuals of a prediction go: the first k reflections' into
// fvec, their distance terms into Distance_Terms when `terms`.
struct Residual_Target {
    Vec_View<float> fvec;
    int32_t k = 0;
    bool terms = false;
};

// Both memos sized to the reflections (a memo of another number of
// reflections holds nothing of these).
void Size_Memos() {
    const std::size_t n = static_cast<std::size_t>(std::max(Tunor_Nref, 0));
    for (Memo_Set* m : {&Work_Memo, &Kept.memo})
        if (m->entries.size() != n) *m = Memo_Set{Angle_Inputs(), std::vector<Reflection_Memo>(n)};
}

// The prediction of reflections 1 .. Tunor_Nref into Tunor_Spot_Calc, and
// with a target their residuals.
void Predict_Each(bool four_circle, const Residual_Target* target = nullptr) {
    if (Tunor_Spot_Calc.size() < Tunor_Reflections.size()) Tunor_Spot_Calc.resize(Tunor_Reflections.size());
    Size_Memos();
    const Prediction_Frame f = Frame_Of(four_circle);
    const Angle_Inputs in = Inputs_Of(f);
    const bool work_same = Same_Inputs(Work_Memo.inputs, in), kept_same = Same_Inputs(Kept.memo.inputs, in);
    Work_Memo.inputs = in;
    const int32_t nref = Tunor_Nref;
    const int32_t kres = target ? target->k : 0;
    if (target && target->terms && Distance_Terms.size() < static_cast<std::size_t>(std::max(kres, 0)))
        Distance_Terms.resize(static_cast<std::size_t>(kres));
    const int team = Tunor_Team(nref, static_cast<double>(nref) * (Tunor_Predict_Ns + Residual_Ns));
    int32_t bad = 0;
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, Tunor_Chunk) num_threads(team) if (team > 1) reduction(+ : bad)
#endif
    for (int32_t i = 0; i < nref; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const Tunor_Reflection& r = Tunor_Reflections[k];
        bad += !Predict_One(f, r, Kept.memo.entries[k], kept_same, Work_Memo.entries[k], work_same, Tunor_Spot_Calc[k]);
        if (i < kres)
            Residuals_Of(r, Tunor_Spot_Calc[k], [&](int c) -> float& { return target->fvec(3 * i + c); },
                         target->terms ? &Distance_Terms[k] : nullptr);
    }
    Tunor_Unreachable = bad;
}

// The geometry of the job: true when it predicts ("nb" or "4c").
bool Predicting(bool& four_circle) {
    four_circle = Tunor_Geom == "4c";
    return four_circle || Tunor_Geom == "nb";
}

void Predict_All() {
    bool fc = false;
    if (Predicting(fc)) Predict_Each(fc);
}

// The residuals of the first min(m / 3, Tunor_Nref) reflections from
// Tunor_Spot_Calc into fvec, 0 for the rest; with sums, the sums of their
// distance terms in the reflections' order.
void Fill_Residuals(int32_t m, Vec_View<float> fvec, double* sums, bool predicted_with_terms) {
    const int32_t k = std::min(m / Tunor_Components, Tunor_Nref);
    if (!predicted_with_terms) {
        if (sums && Distance_Terms.size() < static_cast<std::size_t>(std::max(k, 0)))
            Distance_Terms.resize(static_cast<std::size_t>(k));
        for (int32_t i = 0; i < k; ++i)
            Residuals_Of(Tunor_Reflections[static_cast<std::size_t>(i)], Tunor_Spot_Calc[static_cast<std::size_t>(i)],
                         [&](int c) -> float& { return fvec(3 * i + c); },
                         sums ? &Distance_Terms[static_cast<std::size_t>(i)] : nullptr);
    }
    if (sums) {
        for (int32_t i = 0; i < k; ++i) {
            const std::array<float, 3>& t = Distance_Terms[static_cast<std::size_t>(i)];
            sums[0] += t[0];
            sums[1] += t[1];
            sums[2] += t[2];
        }
    }
    for (int32_t i = Tunor_Components * k + 1; i <= m; ++i) fvec(i) = 0.0f;
}

// The state vector as Saved_State holds it, in the instrument and the UB
// matrices too, and its predictions (kept ones copied, else made and kept).
void Restore_Saved_State() {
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
}

// A trial cell the library refuses: the first one of a fit is said at its end.
void Note_Refused(int32_t refused) {
    if (Tunor_Refused_Phase != 0) return;
    Tunor_Refused_Phase = refused;
    Tunor_Refused_Msg = std::string(Trim_Right(Lib_Error.msg));
}

}  // namespace

bool Detector_Position(const DIFFRACTOMETER_TYPE& instr, float dg, float dn, float& xc, float& zc) {
    if (instr.ipsd != 2 && instr.ipsd != 3) return false;
    const float d = instr.dist + instr.det_offsets[1];
    const float tan_dg = instr.ipsd == 2 ? Tand(dg) : 0.0f, cos_dg = instr.ipsd == 2 ? Cosd(dg) : 0.0f;
    Position_From_Terms(instr.ipsd, d, instr.det_offsets[0], instr.det_offsets[2], dg, tan_dg, Tand(dn), cos_dg, xc,
                        zc);
    return true;
}

void Predict_Spots() {
    const int32_t refused = Build_Cells_And_UB();
    (void)refused;
    Predict_All();
}

void Predict_Spots_4C() { Predict_Each(true); }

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
    Normal_Beam_Angles(Current_Instrm.wave, ub, Index_Vector(Frame_Of(false), r), sgn, Vec_View<float>(angles, 4),
                       status);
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
    if (refused != 0) {
        // A trial cell the library refuses: the fit ends at its last accepted point.
        Note_Refused(refused);
        Restore_Saved_State();
        Fill_Residuals(m, fvec, nullptr, false);
        iflag = -1;
        return;
    }
    // the predictions with their residuals and distance terms, then the sums
    double sums[3] = {0, 0, 0};
    bool fc = false;
    const bool predicting = Predicting(fc);
    if (predicting) {
        const Residual_Target target{fvec, std::min(m / Tunor_Components, Tunor_Nref), true};
        Predict_Each(fc, &target);
    }
    Fill_Residuals(m, fvec, sums, predicting);
    const double sd = sums[0], sw = sums[1], s = sums[2];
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
    if (iflag == 1 || iflag == 2) Restore_Saved_State();
}

int32_t Tunor_Cost_Points(int32_t m, int32_t n, Vec_View<const float> x, const std::vector<Trial_Point>& points,
                          Mat_View<float> out, int32_t& iflag) {
    const int32_t npts = static_cast<int32_t>(points.size());
    bool fc = false;
    if (!Predicting(fc) || m < 0) {
        // nothing is predicted: the calls themselves, one after the other
        std::vector<float> xk(x.to_vector()), f(static_cast<std::size_t>(std::max(m, 0)));
        for (int32_t k = 0; k < npts; ++k) {
            float& trial = xk[static_cast<std::size_t>(points[k].j - 1)];
            const float keep = trial;
            trial = points[k].value;
            int32_t flag = 2;
            Tunor_Cost(m, n, Vec_View<const float>(xk), Vec_View<float>(f), flag);
            trial = keep;
            if (flag < 0) {
                iflag = flag;
                return k;
            }
            for (int32_t i = 1; i <= m; ++i) out(i, k + 1) = f[static_cast<std::size_t>(i - 1)];
        }
        return npts;
    }
    // Each call would start from the state the one before it restored: the
    // state now. Its trial values, instrument and UB matrices into a frame,
    // in the points' order, up to a point whose trial cell is refused.
    const LM_State_Vector before = Tunor_State;
    std::vector<Prediction_Frame> frames;
    frames.reserve(points.size());
    std::vector<float> xk(x.to_vector());
    int32_t done = npts;
    for (int32_t k = 0; k < npts; ++k) {
        ++Tunor_Evaluations;
        Tunor_State = before;
        const float keep = xk[static_cast<std::size_t>(points[k].j - 1)];
        xk[static_cast<std::size_t>(points[k].j - 1)] = points[k].value;
        Unpack_Free(Vec_View<const float>(xk));
        xk[static_cast<std::size_t>(points[k].j - 1)] = keep;
        State_To_Instrument();
        const int32_t refused = Build_Cells_And_UB();
        if (refused != 0) {
            Note_Refused(refused);
            done = k;
            break;
        }
        frames.push_back(Frame_Of(fc));
    }
    Saved_State = before;
    Restore_Saved_State();
    // The predictions and residuals of every point, reflection by
    // reflection on the run's team, each into its own element of out.
    Size_Memos();
    std::vector<char> kept_same(frames.size());
    for (std::size_t k = 0; k < frames.size(); ++k) kept_same[k] = Same_Inputs(Kept.memo.inputs, Inputs_Of(frames[k]));
    const int64_t nref = Tunor_Nref, kres = std::min(m / Tunor_Components, Tunor_Nref);
    const int64_t total = static_cast<int64_t>(done) * nref;
    const int team = Tunor_Team(total, static_cast<double>(total) * (Tunor_Predict_Ns + Residual_Ns));
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, Tunor_Chunk) num_threads(team) if (team > 1)
#endif
    for (int64_t t = 0; t < total; ++t) {
        const int32_t k = static_cast<int32_t>(t / nref);
        const std::size_t i = static_cast<std::size_t>(t % nref);
        Reflection_Memo scratch;
        std::array<float, 3> spot;
        const Tunor_Reflection& r = Tunor_Reflections[i];
        const std::size_t kk = static_cast<std::size_t>(k);
        Predict_One(frames[kk], r, Kept.memo.entries[i], kept_same[kk], scratch, false, spot);
        if (static_cast<int64_t>(i) < kres)
            Residuals_Of(r, spot, [&](int c) -> float& { return out(3 * static_cast<int32_t>(i) + c, k + 1); },
                         nullptr);
    }
    for (int32_t k = 1; k <= done; ++k)
        for (int32_t i = Tunor_Components * static_cast<int32_t>(kres) + 1; i <= m; ++i) out(i, k) = 0.0f;
    if (done < npts) iflag = -1;
    return done;
}

int32_t Tunor_Cost_Columns(int32_t m, int32_t n, Vec_View<const float> x, Vec_View<const float> h,
                           Mat_View<float> fjac, int32_t& iflag) {
    std::vector<Trial_Point> points;
    for (int32_t j = 1; j <= n; ++j) points.push_back({j, x(j) + h(j)});
    return Tunor_Cost_Points(m, n, x, points, fjac, iflag);
}

}  // namespace vtlo
