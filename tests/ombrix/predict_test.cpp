// Ombrix reflection lists of the phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "foundation/vtlo_maths.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_predict.h"
#include "programs/ombrix/ombrix_run.h"

using namespace vtlo;

namespace {

// A superspace group adds satellites of its own to the generated list; the
// phase keeps only the main reflections, each once.
TEST(ReflectionLists, SuperspaceGroupKeepsMainReflections) {
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 2;
    vtl.srang = {0.0f, 0.4f};
    OMBRIX_PHASES phases;
    for (auto& ph : phases) {
        ph.ndom = 1;
        SET_CRYSTAL_CELL({5.0f, 6.0f, 7.0f}, {90, 90, 90}, ph.cell);
    }
    auto ssg = std::make_unique<SUPERSPACEGROUP_TYPE>();
    ssg->d = 5;
    ssg->multip = 1;
    ssg->op.resize(1);
    ssg->op[0].mat = Rational_Matrix(5, 5);
    for (int i = 1; i <= 5; ++i) ssg->op[0].mat(i, i) = RATIONAL{1, 1};
    ssg->nk = 1;
    ssg->nq = 1;
    ssg->kv = Matrix<float>(3, 1);
    ssg->kv(1, 1) = 0.3f;
    ssg->q_coeff = Matrix<int32_t>(1, 1);
    ssg->q_coeff(1, 1) = 1;
    REFLIST_TYPE raw;  // the library's own list holds the group's satellites
    Gen_Reflection_List(phases[0].cell, 0.0f, 0.4f, raw, ssg.get());
    phases[0].spg = std::move(ssg);
    generate_reflection_lists(vtl, phases);
    EXPECT_GT(raw.nref, phases[1].reflections.nref);
    const REFLIST_TYPE& with = phases[0].reflections;
    const REFLIST_TYPE& plain = phases[1].reflections;
    ASSERT_GT(plain.nref, 10);
    ASSERT_EQ(with.nref, plain.nref);
    std::set<std::array<int32_t, 3>> seen;
    for (int i = 1; i <= with.nref; ++i) {
        const std::vector<int32_t>& h = with.ref(i).h;
        ASSERT_EQ(h.size(), 3u);
        EXPECT_TRUE(seen.insert({h[0], h[1], h[2]}).second);
        EXPECT_EQ(h, plain.ref(i).h);
    }
}


// A scan held in memory: omega from 0 to 60 degrees in 61 frames, the
// detector at gamma 40, nu 0.
void omega_scan(NEXUS_TYPE& s) {
    INITIALIZE_NEXUS(s);
    s.nframes = 61;
    s.angles.allocate({8, s.nframes});
    for (int f = 1; f <= s.nframes; ++f) {
        s.angles(3, f) = static_cast<float>(f - 1);
        s.angles(4, f) = 40.0f;
    }
    s.scan_start = 0.0f;
    s.scan_step = 1.0f;
    s.scan_width = 60.0f;
    s.scan_type = "omega";
    s.geometry = "NB";
}

// One phase of a 5 A cubic cell, turned about c, its list within vtl.srang.
void cubic_phase(const OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases) {
    OMBRIX_PHASE_TYPE& ph = phases[0];
    ph.ndom = 1;
    ph.ub[0] = {{{0.16f, 0.12f, 0.0f}, {-0.12f, 0.16f, 0.0f}, {0.0f, 0.0f, 0.2f}}};
    SET_CRYSTAL_CELL({5.0f, 5.0f, 5.0f}, {90, 90, 90}, ph.cell);
    generate_reflection_lists(vtl, phases);
}

// A detector of 200 x 100 pixels of 2 mm, 300 mm away, at wavelength 1.2,
// without motors (its kind is the test's).
void small_detector(DIFFRACTOMETER_TYPE& in) {
    in.name = "test";
    in.wave = 1.2f;
    in.nx = 200;
    in.nz = 100;
    in.cathode_gap = in.anode_gap = 2.0f;
    in.dist = 300.0f;
    in.det_offsets = {0, 0, 0};
    in.num_ang = 0;
    in.ang_offsets = {};
}

// Candidates whose pixel the detector conversion cannot give are dropped,
// never placed on unset pixels.
TEST(Prediction, DetectorConversionFailureRejects) {
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 1;
    vtl.srang = {0.0f, 0.5f};
    OMBRIX_PHASES phases;
    cubic_phase(vtl, phases);

    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    small_detector(in);
    struct C {
        int32_t ipsd;
        float dist;
        bool found;
    };
    for (const C& c : std::vector<C>{{2, 300.0f, true}, {3, 300.0f, true}, {2, 0.0f, false}, {0, 300.0f, false},
                                     {1, 300.0f, false}}) {
        in.ipsd = c.ipsd;
        in.dist = c.dist;
        NEXUS_TYPE scan;
        omega_scan(scan);
        OMBRIX_REFLIST list(1);
        Ombrix_Scan_Error.clear();
        compute_scan_reflections(scan, phases, 1, 1.0f, list, 0.0f);
        EXPECT_FALSE(Ombrix_Scan_Error.flag);
        EXPECT_EQ(!list.empty(), c.found) << c.ipsd << " " << c.dist;
        for (const auto& r : list) {
            EXPECT_GT(r.x_calc, 1.0f);
            EXPECT_LT(r.x_calc, 200.0f);
        }
    }
    NEXUS_TYPE phi;
    omega_scan(phi);
    phi.scan_type = "phi";
    OMBRIX_REFLIST keep(2);
    compute_scan_reflections(phi, phases, 1, 1.0f, keep, 0.0f);
    EXPECT_EQ(Ombrix_Scan_Error.msg, "Scan type unknown, only omega scans can be treated.");
    EXPECT_EQ(keep.size(), 2u);
    Ombrix_Scan_Error.clear();
    in = saved;
}

// The angles answer gamma in [0, 180]; a detector whose gamma is read as
// another turn (-200 or 520 for 160, -181 for 179) is where it is, and
// predicts the same list, on a flat and on a cylindrical detector alike. A
// flat detector takes no reflection whose ray points away from it (gamma 31
// at a detector at 179 would meet its plane behind the sample).
TEST(Prediction, DetectorGammaMeetsReflectionsModulo360) {
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 1;
    vtl.srang = {0.0f, 0.84f};
    OMBRIX_PHASES phases;
    cubic_phase(vtl, phases);

    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    small_detector(in);
    auto predict = [&](float det_gamma) {
        NEXUS_TYPE scan;
        omega_scan(scan);
        scan.scan_start = -180.0f;
        scan.scan_width = 360.0f;
        for (int f = 1; f <= scan.nframes; ++f) scan.angles(4, f) = det_gamma;
        OMBRIX_REFLIST list;
        Ombrix_Scan_Error.clear();
        compute_scan_reflections(scan, phases, 1, 1.0f, list, 0.0f);
        EXPECT_FALSE(Ombrix_Scan_Error.flag);
        return list;
    };
    for (const int32_t ipsd : {2, 3}) {
        SCOPED_TRACE(ipsd);
        in.ipsd = ipsd;
        for (const auto& [at, turns] : std::vector<std::pair<float, std::vector<float>>>{
                 {160.0f, {-200.0f, 520.0f, 880.0f}}, {179.0f, {-181.0f, 539.0f}}}) {
            SCOPED_TRACE(at);
            const OMBRIX_REFLIST want = predict(at);
            EXPECT_GT(want.size(), 3u);
            for (const auto& r : want) EXPECT_GT(r.gamma_calc, at - 40.0f);
            for (const float det_gamma : turns) {
                SCOPED_TRACE(det_gamma);
                const OMBRIX_REFLIST got = predict(det_gamma);
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t k = 0; k < got.size(); ++k) {
                    EXPECT_EQ(got[k].refl_hkl, want[k].refl_hkl);
                    EXPECT_NEAR(got[k].x_calc, want[k].x_calc, 2e-3f);
                    EXPECT_NEAR(got[k].z_calc, want[k].z_calc, 2e-3f);
                    EXPECT_EQ(got[k].frame_calc, want[k].frame_calc);
                }
            }
        }
    }
    Ombrix_Scan_Error.clear();
    in = saved;
}

// Phases for the reach of the lists: a 5 A cubic cell (UB 0.2) and, in turn,
// one domain with the cell's metric, a second domain of a 6.25 A cell (it
// reaches reflections of the list's cell up to 1.25 times farther out), and
// a propagation vector (its satellites reach past their main reflection).
struct Reach_Case {
    const char* name;
    std::vector<Mat3> ubs;
    std::vector<Vec3> prop;
};

std::vector<Reach_Case> reach_cases() {
    const Mat3 cubic{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
    const Mat3 turned{{{0.16f * 0.6f, 0.16f * 0.8f, 0}, {-0.16f * 0.8f, 0.16f * 0.6f, 0}, {0, 0, 0.16f}}};
    return {{"one domain", {cubic}, {}},
            {"second domain of a larger cell", {cubic, turned}, {}},
            {"satellites", {cubic}, {{0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}}}};
}

void set_reach_phase(const Reach_Case& c, OMBRIX_PHASE_TYPE& ph) {
    ph = OMBRIX_PHASE_TYPE{};
    ph.ndom = static_cast<int32_t>(c.ubs.size());
    for (std::size_t d = 0; d < c.ubs.size(); ++d) {
        ph.ub[d] = c.ubs[d];
        Matrix<float> a(3, 3), ainv(3, 3);
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 3; ++k) a(r, k) = c.ubs[d][r - 1][k - 1];
        Inverse_Matrix3_Scaled(a, ainv);
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 3; ++k) ph.ubinv[d][r - 1][k - 1] = ainv(r, k);
    }
    ph.prop = c.prop;
    ph.nprop = static_cast<int32_t>(c.prop.size());
    SET_CRYSTAL_CELL({5.0f, 5.0f, 5.0f}, {90, 90, 90}, ph.cell);
}

// Every reflection of the whole list whose own or satellite's scattering
// vector lies within 1/lambda in some domain lies within the list's limit;
// with the cell's metric alone the limit is 1/lambda (and a little margin).
// Without an instrument's wavelength, or with an srang inside the reach,
// srang's largest stands.
TEST(ReflectionLists, LimitKeepsEveryReachableReflection) {
    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    in.wave = 1.2f;
    const double reach = 1.0 / 1.2;
    OMBRIX_VTL_TYPE vtl;
    vtl.srang = {0.0f, 100.0f};
    for (const Reach_Case& c : reach_cases()) {
        SCOPED_TRACE(c.name);
        OMBRIX_PHASE_TYPE ph;
        set_reach_phase(c, ph);
        const float limit = Ombrix_List_Limit(vtl, ph);
        EXPECT_LT(limit, 2.0f);
        if (c.ubs.size() == 1 && c.prop.empty()) {
            EXPECT_LT(limit, reach * 1.002 + 2e-4);
        }
        REFLIST_TYPE all;
        Gen_Reflection_List(ph.cell, 0.0f, 2.0f, all, nullptr);
        int reachable = 0;
        for (int i = 1; i <= all.nref; ++i) {
            const REFL_TYPE& r = all.ref(i);
            bool reaches = false;
            for (const Mat3& ub : c.ubs) {
                std::vector<Vec3> ks{{0, 0, 0}};
                ks.insert(ks.end(), c.prop.begin(), c.prop.end());
                for (const Vec3& q : ks) {
                    double len2 = 0;
                    for (int a = 0; a < 3; ++a) {
                        double z = 0;
                        for (int b = 0; b < 3; ++b) z += static_cast<double>(ub[a][b]) * (r.h[b] + q[b]);
                        len2 += z * z;
                    }
                    reaches = reaches || 0.5 * std::sqrt(len2) <= reach;
                }
            }
            if (!reaches) continue;
            ++reachable;
            EXPECT_LE(r.s, limit) << r.h[0] << " " << r.h[1] << " " << r.h[2];
        }
        EXPECT_GT(reachable, 100);
    }
    OMBRIX_PHASE_TYPE ph;
    set_reach_phase(reach_cases()[1], ph);
    vtl.srang = {0.0f, 0.5f};
    EXPECT_EQ(Ombrix_List_Limit(vtl, ph), 0.5f);
    vtl.srang = {0.0f, 100.0f};
    in.wave = 0.0f;
    EXPECT_EQ(Ombrix_List_Limit(vtl, ph), 100.0f);
    in = saved;
}

// A scan whose detector looks back (gamma 150, 2theta up to about 170): the
// reflections predicted from the lists cut at the reach are those predicted
// from the whole lists, record for record, for each phase of reach_cases.
TEST(Prediction, ListsCutAtTheReachPredictTheSame) {
    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    in.name = "test";
    in.wave = 1.2f;
    in.nx = 400;
    in.nz = 200;
    in.cathode_gap = in.anode_gap = 2.0f;
    in.dist = 200.0f;
    in.ipsd = 2;
    in.det_offsets = {0, 0, 0};
    in.num_ang = 0;
    in.ang_offsets = {};
    Set_PSD_Parameters();
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 1;
    vtl.srang = {0.0f, 3.0f};
    for (const Reach_Case& c : reach_cases()) {
        SCOPED_TRACE(c.name);
        OMBRIX_PHASES cut, whole;
        set_reach_phase(c, cut[0]);
        set_reach_phase(c, whole[0]);
        generate_reflection_lists(vtl, cut);
        Gen_Reflection_List(whole[0].cell, 0.0f, 3.0f, whole[0].reflections, nullptr);
        EXPECT_LT(cut[0].reflections.nref, whole[0].reflections.nref / 10);
        OMBRIX_REFLIST a, b;
        for (auto [phases, list] : {std::pair{&cut, &a}, std::pair{&whole, &b}}) {
            NEXUS_TYPE scan;
            omega_scan(scan);
            for (int f = 1; f <= scan.nframes; ++f) scan.angles(4, f) = 150.0f;
            Ombrix_Scan_Error.clear();
            compute_scan_reflections(scan, *phases, 1, 10.0f, *list, 0.0f);
            EXPECT_FALSE(Ombrix_Scan_Error.flag);
        }
        EXPECT_GT(a.size(), 10u);
        ASSERT_EQ(a.size(), b.size());
        double largest = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].refl_hkl, b[k].refl_hkl);
            EXPECT_EQ(a[k].domain_index, b[k].domain_index);
            EXPECT_EQ(a[k].pred_centre, b[k].pred_centre);
            largest = std::max(largest, static_cast<double>(a[k].tth_calc));
        }
        EXPECT_GT(largest, 160.0);
    }
    in = saved;
    Set_PSD_Parameters();
}

// Candidates outside the limits of a motor named gamma, omega, nu or 2theta
// (names compared without case and trailing blanks) are dropped; motors of
// other names limit nothing.
TEST(Prediction, MotorLimitsReject) {
    OMBRIX_VTL_TYPE vtl;
    vtl.nphases = 1;
    vtl.srang = {0.0f, 0.5f};
    OMBRIX_PHASES phases;
    cubic_phase(vtl, phases);
    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    small_detector(in);
    in.ipsd = 2;
    OMBRIX_LIMIT_COUNTS left_out;
    auto predict = [&](const std::vector<std::pair<std::string, std::array<float, 2>>>& motors) {
        in.num_ang = static_cast<int32_t>(motors.size());
        for (std::size_t i = 0; i < motors.size(); ++i) {
            in.ang_names[i] = motors[i].first;
            in.ang_limits[i] = motors[i].second;
        }
        NEXUS_TYPE scan;
        omega_scan(scan);
        OMBRIX_REFLIST list;
        Ombrix_Scan_Error.clear();
        compute_scan_reflections(scan, phases, 1, 1.0f, list, 0.0f, &left_out);
        EXPECT_FALSE(Ombrix_Scan_Error.flag);
        return list;
    };
    const OMBRIX_REFLIST all = predict({});
    ASSERT_GT(all.size(), 3u);
    std::vector<float> omegas;
    for (const auto& r : all) omegas.push_back(r.omega_calc);
    const float mid = 0.5f * (omegas.front() + omegas.back());
    auto count = [&](float lo, float hi) {
        return static_cast<std::size_t>(
            std::count_if(omegas.begin(), omegas.end(), [&](float o) { return o >= lo && o <= hi; }));
    };
    // The reflections a limit leaves out, counted under the motor and limits
    // that the prediction's reason names (the last violation found).
    struct Case {
        std::vector<std::pair<std::string, std::array<float, 2>>> motors;
        std::size_t kept;
        std::string motor;  // of the count left out, when any
        std::array<float, 2> limits;
    };
    const Case cases[] = {
        {{{"chi", {-1.0f, 1.0f}}}, all.size(), "", {}},
        {{{"Omega  ", {-90.0f, mid}}}, count(-90.0f, mid), "omega", {-90.0f, mid}},
        {{{"phi", {0.0f, 0.0f}}, {"OMEGA", {mid, 90.0f}}}, count(mid, 90.0f), "omega", {mid, 90.0f}},
        {{{"gamma", {-180.0f, 180.0f}}, {"nu", {-180.0f, 180.0f}}, {"2theta", {-180.0f, 180.0f}}}, all.size(), "", {}},
        {{{"2Theta", {0.0f, 0.0f}}}, 0, "2theta", {0.0f, 0.0f}},
        {{{"omega", {-90.0f, 90.0f}}, {"omega", {-90.0f, mid}}}, count(-90.0f, mid), "omega", {-90.0f, mid}},
        // limits are met modulo 360: a turn up, a turn down, a whole turn
        {{{"omega", {270.0f, mid + 360.0f}}}, count(-90.0f, mid), "omega", {270.0f, mid + 360.0f}},
        {{{"omega", {mid - 360.0f, -270.0f}}}, count(mid, 90.0f), "omega", {mid - 360.0f, -270.0f}},
        {{{"omega", {-1080.0f, -720.0f}}, {"gamma", {360.0f, 540.0f}}}, all.size(), "", {}},
    };
    for (const Case& c : cases) {
        const OMBRIX_REFLIST got = predict(c.motors);
        EXPECT_EQ(got.size(), c.kept) << c.motors.front().first << " " << c.limits[0];
        if (c.kept == all.size()) {
            EXPECT_TRUE(left_out.empty()) << c.motors.front().first;
            continue;
        }
        ASSERT_EQ(left_out.size(), 1u) << c.motors.front().first << " " << c.limits[0];
        EXPECT_EQ(left_out[0].motor, c.motor);
        EXPECT_EQ(left_out[0].lo, c.limits[0]);
        EXPECT_EQ(left_out[0].hi, c.limits[1]);
        EXPECT_EQ(left_out[0].count, static_cast<int64_t>(all.size() - c.kept));
    }
    in = saved;
}

TEST(Prediction, LimitLineNamesCountMotorLimitsAndFile) {
    const struct {
        OMBRIX_LIMIT_COUNT c;
        const char* line;
    } cases[] = {
        {{"omega", -180.0f, 180.0f, 12}, "12 reflections of scan sF outside the omega limits -180 to 180 of F.instr"},
        {{"2theta", 2.5f, 130.0f, 1}, "1 reflection of scan sF outside the 2theta limits 2.5 to 130 of F.instr"},
    };
    for (const auto& c : cases) EXPECT_EQ(limit_count_line(c.c, "sF", "F.instr"), c.line);
}

TEST(Prediction, EmptyRunLineNamesTheScansAndTheWavelength) {
    EXPECT_EQ(empty_run_line({"sF"}, 1.1775f),
              "no reflection of the crystal's cell falls on the detector in scan sF: check the wavelength "
              "(1.1775 \u00c5 read), the UB and the srang range");
    EXPECT_EQ(empty_run_line({"s1", "s2"}, 0.11775f),
              "no reflection of the crystal's cell falls on the detector in scans s1, s2: check the wavelength "
              "(0.11775 \u00c5 read), the UB and the srang range");
}

TEST(Prediction, LimitMessageMeetsLimitsModulo360) {
    DIFFRACTOMETER_TYPE& in = Current_Instrm;
    const DIFFRACTOMETER_TYPE saved = in;
    in.num_ang = 1;
    in.ang_names[0] = "Omega  ";
    in.ang_limits[0] = {-40.0f, 40.0f};
    const struct {
        float value;
        bool outside;
    } cases[] = {{10.0f, false}, {370.0f, false}, {-350.0f, false}, {40.0f, false}, {100.0f, true}, {-320.0f, false},
                 {200.0f, true}};
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(limit_message("omega", c.value, reason), c.outside ? 0 : -1) << c.value;
        EXPECT_EQ(reason, c.outside ? "Outside omega limits" : "") << c.value;
    }
    // the motor of the last violation is answered, a reason kept where none is
    in.num_ang = 3;
    in.ang_names[1] = "gamma";
    in.ang_limits[1] = {0.0f, 120.0f};
    in.ang_names[2] = "OMEGA";
    in.ang_limits[2] = {-10.0f, 10.0f};
    std::string reason = "Blind zone for Nu";
    EXPECT_EQ(limit_message("omega", 20.0f, reason), 2);
    EXPECT_EQ(reason, "Outside omega limits");
    EXPECT_EQ(limit_message("omega", 100.0f, reason), 2);
    reason = "kept";
    EXPECT_EQ(limit_message("gamma", 100.0f, reason), -1);
    EXPECT_EQ(limit_message("2theta", 1000.0f, reason), -1);
    EXPECT_EQ(reason, "kept");
    in = saved;
}

}  // namespace
