// Reflection prediction of Ombrix.
#include "programs/ombrix/ombrix_predict.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Whether a motor's name, its trailing blanks cut and lower-cased, is name
// (lower case), compared in place: the prediction asks it of every motor
// for every candidate within its scan.
bool Motor_Named(std::string_view motor, std::string_view name) {
    std::size_t n = motor.size();
    while (n > 0 && motor[n - 1] == ' ') --n;
    if (n != name.size()) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = motor[k];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[k]) return false;
    }
    return true;
}

Mat3 mat_mul(const Mat3& a, const Mat3& b) {
    Mat3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
    return c;
}

// One accepted candidate.
struct Candidate {
    int32_t phase = 0, domain = 0;
    float gamma = 0, omega = 0, nu = 0, theta = 0;
    Vec3 hkl{};
    float px = 0, pz = 0, x_mm = 0, z_mm = 0;
};

// The accepted indices on a grid of cells 0.01 wide: a satellite is a repeat
// when each of its indices lies within 0.001 of an accepted candidate's, so
// only the cells that hold h - 0.001 to h + 0.001 (one, at most eight) need
// to be looked at. Open addressing on the cell key, one slot per accepted
// candidate.
class Index_Grid {
public:
    explicit Index_Grid(const std::vector<Candidate>& c) : cand_(c) { slots_.assign(1024, Slot{}); }
    void add(int32_t k) {
        if (2 * (used_ + 1) > slots_.size()) grow();
        insert(key(cell(cand_[static_cast<std::size_t>(k)].hkl, 0.0)), k);
    }
    bool near(const Vec3& h) const {
        const std::array<int64_t, 3> lo = cell(h, -0.0011);
        const std::array<int64_t, 3> hi = cell(h, 0.0011);
        const std::size_t mask = slots_.size() - 1;
        for (int64_t a = lo[0]; a <= hi[0]; ++a)
            for (int64_t b = lo[1]; b <= hi[1]; ++b)
                for (int64_t d = lo[2]; d <= hi[2]; ++d) {
                    const uint64_t kk = key({a, b, d});
                    for (std::size_t i = static_cast<std::size_t>(kk) & mask; slots_[i].index >= 0; i = (i + 1) & mask) {
                        if (slots_[i].key != kk) continue;
                        const Vec3& o = cand_[static_cast<std::size_t>(slots_[i].index)].hkl;
                        if (std::fabs(h[0] - o[0]) < 0.001f && std::fabs(h[1] - o[1]) < 0.001f &&
                            std::fabs(h[2] - o[2]) < 0.001f)
                            return true;
                    }
                }
        return false;
    }

private:
    struct Slot {
        uint64_t key = 0;
        int32_t index = -1;
    };
    void insert(uint64_t kk, int32_t k) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(kk) & mask;
        while (slots_[i].index >= 0) i = (i + 1) & mask;
        slots_[i] = {kk, k};
        ++used_;
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old)
            if (s.index >= 0) insert(s.key, s.index);
    }
    // The cell of h + shift in each index (the shift widens the range a
    // little beyond 0.001, so rounding never drops a cell).
    static std::array<int64_t, 3> cell(const Vec3& h, double shift) {
        std::array<int64_t, 3> c{};
        for (int i = 0; i < 3; ++i) {
            double v = std::floor((static_cast<double>(h[i]) + shift) / 0.01);
            c[i] = std::isfinite(v) && std::fabs(v) < 1e15 ? static_cast<int64_t>(v) : 0;
        }
        return c;
    }
    static uint64_t key(const std::array<int64_t, 3>& c) {
        uint64_t k = 0x9E3779B97F4A7C15ULL;
        for (int64_t v : c) {
            k ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ULL + (k << 6) + (k >> 2);
            k *= 0xBF58476D1CE4E5B9ULL;
        }
        return k ^ (k >> 31);
    }
    const std::vector<Candidate>& cand_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace

float Ombrix_Reach() {
    const float wave = Current_Instrm.wave;
    return wave >= 0.01f ? 1.0f / wave : 0.0f;
}

float Ombrix_List_Limit(const OMBRIX_VTL_TYPE& vtl, const OMBRIX_PHASE_TYPE& phase) {
    const float largest = vtl.srang[1];
    const float reach = Ombrix_Reach();
    if (!(reach > 0.0f) || phase.ndom < 1) return largest;
    // A candidate k (a listed h, or h + q for a propagation vector q) is
    // predicted only when |UB k| / 2 <= 1 / lambda in the domain's UB
    // (Normal_Beam_Angles), so |UB h| / 2 <= reach + max |UB q| / 2. The list's
    // s is |B h| / 2 of the phase's cell: s^2 = h' GR h = z' M z with z = UB h
    // and M = UBinv' GR UBinv, whose largest eigenvalue (bounded above by its
    // largest absolute row sum) bounds s / (|UB h| / 2) squared; for a
    // domain with the cell's metric M is the unit matrix.
    const Mat3& G = phase.cell.GR;
    double need = 0.0;
    for (int32_t d = 0; d < phase.ndom && d < Ombrix_Max_Domains; ++d) {
        const Mat3& ub = phase.ub[static_cast<std::size_t>(d)];
        const Mat3& ui = phase.ubinv[static_cast<std::size_t>(d)];
        double M[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        M[i][j] += static_cast<double>(ui[k][i]) * G[k][l] * ui[l][j];
        double row = 0.0;
        for (int i = 0; i < 3; ++i) row = std::max(row, std::fabs(M[i][0]) + std::fabs(M[i][1]) + std::fabs(M[i][2]));
        double qmax = 0.0;
        for (const Vec3& q : phase.prop) {
            double len2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double zi = static_cast<double>(ub[i][0]) * q[0] + static_cast<double>(ub[i][1]) * q[1] +
                                  static_cast<double>(ub[i][2]) * q[2];
                len2 += zi * zi;
            }
            qmax = std::max(qmax, std::sqrt(len2));
        }
        need = std::max(need, std::sqrt(row) * (static_cast<double>(reach) + 0.5 * qmax));
    }
    // A margin for the rounding of the single-precision s of the list.
    need = need * 1.001 + 1.0e-4;
    if (!std::isfinite(need) || !(need < static_cast<double>(largest))) return largest;
    return static_cast<float>(need);
}

void generate_reflection_lists(const OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases) {
    for (int32_t p = 0; p < vtl.nphases && p < Ombrix_Max_Phases; ++p) {
        OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        REFLIST_TYPE all;
        Gen_Reflection_List(ph.cell, vtl.srang[0], Ombrix_List_Limit(vtl, ph), all, ph.spg.get());
        Clear_Error();
        // A superspace group adds its own satellites to the list; the
        // satellites predicted here come from the phase's k-vectors alone,
        // so only the main reflections are kept.
        int32_t nmain = 0;
        for (int i = 1; i <= all.nref; ++i) {
            const std::vector<int32_t>& h = all.ref(i).h;
            bool main = true;
            for (std::size_t k = 3; k < h.size(); ++k)
                if (h[k] != 0) main = false;
            if (main) ++nmain;
        }
        if (nmain == all.nref) {
            ph.reflections = std::move(all);
            continue;
        }
        Allocate_Reflection_List(nmain, ph.reflections, "Refl", 3);
        int32_t j = 0;
        for (int i = 1; i <= all.nref; ++i) {
            const REFL_TYPE& r = all.ref(i);
            bool main = true;
            for (std::size_t k = 3; k < r.h.size(); ++k)
                if (r.h[k] != 0) main = false;
            if (!main) continue;
            REFL_TYPE& t = ph.reflections.ref(++j);
            t.h.assign(r.h.begin(), r.h.begin() + std::min<std::size_t>(3, r.h.size()));
            t.h.resize(3, 0);
            t.mult = r.mult;
            t.s = r.s;
            t.imag = r.imag;
            t.pcoeff = r.pcoeff;
        }
    }
}

int32_t limit_message(std::string_view name, float value, std::string& reason) {
    const DIFFRACTOMETER_TYPE& in = Current_Instrm;
    int32_t violated = -1;
    for (int32_t i = 0; i < in.num_ang && i < Max_Ang_Motors; ++i) {
        if (!Motor_Named(in.ang_names[static_cast<std::size_t>(i)], name)) continue;
        const auto& lim = in.ang_limits[static_cast<std::size_t>(i)];
        if (!Angle_Turn_Within(value, lim[0], lim[1])) {
            reason = "Outside " + std::string(name) + " limits";
            violated = i;
        }
    }
    return violated;
}

void compute_scan_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                              OMBRIX_REFLIST& list, float srang_min, OMBRIX_LIMIT_COUNTS* left_out) {
    const std::string type(Trim_Right(scan.scan_type));
    if (type != "omega" && type != "canne") {
        Ombrix_Scan_Error.set("Scan type unknown, only omega scans can be treated.");
        return;
    }
    predict_reflections(scan, phases, nphases, stl_limit, list, srang_min, left_out);
}

void predict_reflections(NEXUS_TYPE& scan, const OMBRIX_PHASES& phases, int32_t nphases, float stl_limit,
                         OMBRIX_REFLIST& list, float srang_min, OMBRIX_LIMIT_COUNTS* left_out) {
    const DIFFRACTOMETER_TYPE& in = Current_Instrm;
    if (left_out) left_out->clear();
    const int64_t nf = scan.angles.extent(2);
    if (scan.angles.extent(1) < 8 || nf < 1) {
        Ombrix_Scan_Error.set("Scan " + std::string(Trim_Right(scan.filcod)) + " has no angles");
        return;
    }
    const std::string geometry(Trim_Right(scan.geometry));
    if (geometry != "4C" && geometry != "NB" && geometry != "MT") {
        const std::string file(Trim_Right(scan.filename));
        Ombrix_Scan_Error.set("Scan geometry " + geometry + (file.empty() ? "" : " of " + file) +
                              " cannot be treated: its mode is not 0 (NB), 1 (4C) or 2 (MT)");
        return;
    }

    // 1-3. Detector position and the scanned range.
    const int grow = Nexus_Detector_Row(in.name);
    const float det_gamma = 0.5f * (scan.angles(grow, 1) + scan.angles(grow, nf)) + in.ang_offsets[0];
    const float det_nu = 0.5f * (scan.angles(7, 1) + scan.angles(7, nf)) + in.ang_offsets[1];
    scan.scan_start += in.ang_offsets[2];
    const float start = scan.scan_start;
    const float end = start + scan.scan_width;
    const float om_lo = std::min(start, end) - 0.5f, om_hi = std::max(start, end) + 0.5f;
    const float chi = scan.angles(2, 1), phi = scan.angles(1, 1);
    const float nh = static_cast<float>(in.nx), nv = static_cast<float>(in.nz);
    const float wave = in.wave;

    // 4. Effective orientation matrices.
    std::array<std::array<Mat3, Ombrix_Max_Domains>, Ombrix_Max_Phases> eff{};
    const Mat3 R = mat_mul(Chi_Mat(chi), Phi_Mat(phi));
    for (int32_t p = 0; p < nphases && p < Ombrix_Max_Phases; ++p)
        for (int32_t d = 0; d < phases[static_cast<std::size_t>(p)].ndom; ++d)
            eff[static_cast<std::size_t>(p)][static_cast<std::size_t>(d)] =
                geometry == "4C" ? mat_mul(R, phases[static_cast<std::size_t>(p)].ub[static_cast<std::size_t>(d)])
                                 : phases[static_cast<std::size_t>(p)].ub[static_cast<std::size_t>(d)];

    std::vector<Candidate> acc;
    std::size_t expected = 0;
    for (int32_t p = 0; p < nphases && p < Ombrix_Max_Phases; ++p)
        expected += static_cast<std::size_t>(std::max(phases[static_cast<std::size_t>(p)].reflections.nref, 0));
    acc.reserve(expected);
    Index_Grid grid(acc);
    std::array<float, 4> ang{};
    std::string reason;
    // The motor whose limits gave the last violation found (the reason's,
    // from limit_message), and per motor the candidates its limits left out.
    const char* const limited[4] = {"gamma", "omega", "nu", "2theta"};
    int32_t violated = -1;
    const char* violated_name = nullptr;
    auto check_limits = [&](std::size_t m, float value) {
        const int32_t motor = limit_message(limited[m], value, reason);
        if (motor < 0) return;
        violated = motor;
        violated_name = limited[m];
    };
    std::array<int64_t, Max_Ang_Motors> left{};
    std::array<const char*, Max_Ang_Motors> left_name{};

    // 5. One candidate for every domain of its phase.
    auto test = [&](int32_t p, const Vec3& hkl) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        for (int32_t d = 0; d < ph.ndom; ++d) {
            reason.clear();
            violated = -1;
            int32_t sgn = 1, status = 0;
            Normal_Beam_Angles(wave, eff[static_cast<std::size_t>(p)][static_cast<std::size_t>(d)], hkl, sgn,
                               Vec_View<float>(ang.data(), 4), status);
            if (status == 1) reason = "Outside resolution sphere";
            if (status == 2) reason = "Blind zone for Nu";
            if (status == 3) reason = "Blind zone for Gamma";
            if (status == 4) continue;  // null scattering vector: no direction at all
            const float gamma = ang[0], omega = ang[1], nu = ang[2], theta = ang[3];
            // The turns of omega within the scanned range: one candidate each
            // (a scan through +-180 or beyond a whole turn holds reflections
            // that the angles' principal range would put outside it). A
            // candidate outside the scan is left whatever else holds it out,
            // so the motors' limits are met only by those within it.
            double first_turn = omega;
            const int64_t nturns = status == 0 ? Angle_Turns(omega, om_lo, om_hi, first_turn) : 0;
            if (nturns == 0) continue;  // "Outside Omega limits", or the status's reason
            check_limits(0, gamma);
            check_limits(1, omega);
            check_limits(2, nu);
            check_limits(3, 2.0f * theta);
            // gamma at the turn nearest the detector's: a detector reaching
            // past +-180 holds reflections the angles' principal range puts
            // a turn away from it (a cylinder's position is the angle itself)
            float px = 0, pz = 0, x = 0, z = 0, ga = static_cast<float>(Angle_Nearest_Turn(gamma, det_gamma)),
                  gnu = nu;
            // a ray 90 degrees or more from a flat detector's normal never
            // meets it (the plane's equation would put it on the detector,
            // its height turned over)
            if (in.ipsd == 2 && !(std::cos((double(ga) - double(det_gamma)) * (M_PI / 180.0)) > 0.0)) continue;
            Clear_Error();
            PSD_Convert(in, 1, 1, det_gamma, det_nu, px, pz, x, z, ga, gnu, false, 3);
            if (Lib_Error.ierr != 0) {
                Clear_Error();
                continue;
            }
            if (!(px > 1.0f && px < nh && pz > 1.0f && pz < nv)) continue;
            if (violated >= 0) {
                // on the detector within the scan, left out by a motor's limits
                left[static_cast<std::size_t>(violated)] += nturns;
                left_name[static_cast<std::size_t>(violated)] = violated_name;
                continue;
            }
            for (int64_t t = 0; t < nturns; ++t) {
                Candidate c;
                c.phase = p + 1;
                c.domain = d + 1;
                c.gamma = gamma;
                c.omega = static_cast<float>(first_turn + 360.0 * static_cast<double>(t));
                c.nu = nu;
                c.theta = theta;
                c.hkl = hkl;
                c.px = px;
                c.pz = pz;
                c.x_mm = x;
                c.z_mm = z;
                acc.push_back(c);
                grid.add(static_cast<int32_t>(acc.size() - 1));
            }
        }
    };

    // 6. Satellites of a listed reflection (or of the origin).
    auto satellites = [&](int32_t p, const Vec3& h) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        const Mat3& e1 = eff[static_cast<std::size_t>(p)][0];
        for (int32_t u = 0; u < ph.nprop; ++u) {
            const Vec3& q = ph.prop[static_cast<std::size_t>(u)];
            const Vec3 s{h[0] + q[0], h[1] + q[1], h[2] + q[2]};
            if (grid.near(s)) continue;
            double len2 = 0.0;
            for (int i = 0; i < 3; ++i) {
                double zi = static_cast<double>(e1[i][0]) * s[0] + static_cast<double>(e1[i][1]) * s[1] +
                            static_cast<double>(e1[i][2]) * s[2];
                len2 += zi * zi;
            }
            if (std::sqrt(len2) > 2.0 * static_cast<double>(stl_limit)) continue;
            test(p, s);
        }
    };

    for (int32_t p = 0; p < nphases && p < Ombrix_Max_Phases; ++p) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        if (ph.ndom < 1) continue;
        // The satellites of the origin (the list never holds 0 0 0).
        if (ph.nprop > 0 && srang_min <= 0.0f) satellites(p, {0.0f, 0.0f, 0.0f});
        for (int i = 1; i <= ph.reflections.nref; ++i) {
            const std::vector<int32_t>& hi = ph.reflections.ref(i).h;
            Vec3 h{hi.size() > 0 ? static_cast<float>(hi[0]) : 0.0f, hi.size() > 1 ? static_cast<float>(hi[1]) : 0.0f,
                   hi.size() > 2 ? static_cast<float>(hi[2]) : 0.0f};
            test(p, h);
            satellites(p, h);
        }
    }

    if (left_out)
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] > 0)
                left_out->push_back({left_name[i], in.ang_limits[i][0], in.ang_limits[i][1], left[i]});

    // 7. Ascending omega.
    std::vector<float> omegas(acc.size());
    for (std::size_t k = 0; k < acc.size(); ++k) omegas[k] = acc[k].omega;
    const int32_t n = static_cast<int32_t>(acc.size());
    std::vector<int32_t> order;
    if (n > 0) order = SORT_R(Vec_View<const float>(omegas.data(), n), n);

    // 8. The list.
    list.clear();
    list.resize(static_cast<std::size_t>(n));
    const float step = scan.scan_step;
    for (int32_t k = 0; k < n; ++k) {
        const Candidate& c = acc[static_cast<std::size_t>(order[static_cast<std::size_t>(k)] - 1)];
        TYPE_OMBRIX_REFLECTION& r = list[static_cast<std::size_t>(k)];
        r.phase_index = c.phase;
        r.domain_index = c.domain;
        r.refl_hkl = c.hkl;
        r.gamma_calc = c.gamma;
        r.omega_calc = c.omega;
        r.nu_calc = c.nu;
        r.tth_calc = 2.0f * c.theta;
        r.gamma_det = det_gamma;
        r.nu_det = det_nu;
        r.chi_scan = chi;
        r.phi_scan = phi;
        r.z_calc = c.pz;
        r.x_calc = c.px;
        r.x_mm = c.x_mm;
        r.z_mm = c.z_mm;
        r.frame_calc = (c.omega - start) / step + 1.0f;
        r.pred_centre = {c.pz, c.px, r.frame_calc};
        r.lorentz = Ombrix_Lorentz(c.gamma, c.nu);
    }
}

}  // namespace vtlo

namespace vtlo {

std::string limit_count_line(const OMBRIX_LIMIT_COUNT& c, std::string_view scan_code, std::string_view instrument_file) {
    return std::to_string(c.count) + (c.count == 1 ? " reflection" : " reflections") + " of scan " +
           std::string(scan_code) + " outside the " + c.motor + " limits " + Fmt_Short(c.lo) + " to " +
           Fmt_Short(c.hi) + " of " + std::string(instrument_file);
}

}  // namespace vtlo
