// Powder numors into one pattern: summation, the pattern of one numor, the
// K8 and K2C spline addition, the K24S addition with outlier rejection, the
// dispatcher, and the one-thread and many-thread results of the parallel
// loops.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "tests/support/thread_share.h"

using namespace vtlo;

namespace {

using List = std::vector<POWDER_NUMOR_TYPE>;
using Active = std::vector<bool>;

// One frame of C cells (K2E, K24).
POWDER_NUMOR_TYPE one_frame(int32_t numor, float wave, float start, float monitor, float time,
                            const std::vector<float>& counts, const char* code = "K24") {
    POWDER_NUMOR_TYPE n;
    Initialize_Powder_Numor(n, 1, static_cast<int32_t>(counts.size()), 1);
    n.numor = numor;
    n.instrument = code;
    n.title = "T" + std::to_string(numor);
    n.header = "H" + std::to_string(numor);
    n.wave = wave;
    n.scans[0] = start;
    n.scans[1] = 0.1f;
    n.monitor = monitor;
    n.time = time;
    for (std::size_t c = 0; c < counts.size(); ++c) n.counts(static_cast<int>(c) + 1, 1) = counts[c];
    return n;
}

// A K8 numor at detector angle a: counts(m, k) = f(m, k).
POWDER_NUMOR_TYPE k8(float a, float monitor, const std::function<float(int, int)>& f, int32_t numor = 8000) {
    POWDER_NUMOR_TYPE n;
    Initialize_Powder_Numor(n, 9, 64, 9);
    n.numor = numor;
    n.instrument = "K8";
    n.title = "Si";
    n.header = "abc";
    n.monitor = monitor;
    n.time = 60.0f;
    n.wave = 2.52f;
    n.tmc_ang(3, 1) = a;
    for (int k = 1; k <= 9; ++k)
        for (int m = 1; m <= 64; ++m) n.counts(m, k) = f(m, k);
    return n;
}

float k8_profile(int m, int k) { return 100.0f * k + 3.0f * m; }

// A frame numor (K2C, K24S): angle row `angle_row` of tmc_ang, monitors in
// row 2, counts(c, f) = f(c, f).
POWDER_NUMOR_TYPE frames(const char* code, int C, const std::vector<float>& angles, const std::vector<float>& monitors,
                         const std::function<float(int, int)>& f, int angle_row, int32_t numor = 100) {
    POWDER_NUMOR_TYPE n;
    const int F = static_cast<int>(angles.size());
    Initialize_Powder_Numor(n, 2, C, F);
    n.numor = numor;
    n.instrument = code;
    n.time = 10.0f;
    n.monitor = monitors[0];
    for (int i = 1; i <= F; ++i) {
        n.tmc_ang(angle_row, i) = angles[static_cast<std::size_t>(i - 1)];
        n.tmc_ang(2, i) = monitors[static_cast<std::size_t>(i - 1)];
        for (int c = 1; c <= C; ++c) n.counts(c, i) = f(c, i);
    }
    return n;
}

CALIBRATION_DETECTOR_TYPE calib(int ncells, int ndet, float effic = 1.0f) {
    CALIBRATION_DETECTOR_TYPE c;
    c.ndet = ndet;
    c.ncells = ncells;
    c.posx.assign(static_cast<std::size_t>(ndet), 0.0f);
    c.posx_set = true;
    c.effic = Numor_Table<float>(ncells, ndet, effic);
    c.active = Numor_Table<uint8_t>(ncells, ndet, 1);
    return c;
}

void expect_error(const std::string& msg) {
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, msg);
}

// ---- Summation ----

TEST(Sum_Powder_Numors, Wavelength_And_Angle_Checks) {
    const std::string wave_msg = "Impossible to add the numors selected. Not all Numors have the same Wavelength!";
    const std::string angle_msg = "Impossible to add the numors selected. Not all Numors have the same initial Angle!";
    const struct {
        const char* what;
        std::vector<float> waves, starts;
        std::string msg;
    } cases[] = {
        {"0.05 apart", {1.0f, 1.05f}, {10, 10}, ""},
        {"0.2 apart", {1.0f, 1.2f}, {10, 10}, wave_msg},
        {"1.0 and 1.1 (32 bits)", {1.0f, 1.1f}, {10, 10}, wave_msg},
        {"2.5 and 2.6 (32 bits)", {2.5f, 2.6f}, {10, 10}, ""},
        {"1.0, 1.09, 0.92: each against the first", {1.0f, 1.09f, 0.92f}, {10, 10, 10}, ""},
        {"angles 0.2 apart", {1.0f, 1.0f}, {10, 10.2f}, angle_msg},
        {"both differ: the wavelength first", {1.0f, 1.5f}, {10, 12}, wave_msg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        List l;
        for (std::size_t i = 0; i < c.waves.size(); ++i) l.push_back(one_frame(int32_t(i + 1), c.waves[i], c.starts[i], 10, 1, {1, 2}));
        POWDER_NUMOR_TYPE s;
        s.title = "stale";
        Sum_Powder_Numors(l, int32_t(l.size()), Active(l.size(), true), s);
        EXPECT_EQ(Lib_Error.msg, c.msg);
        if (c.msg.empty()) {
            EXPECT_EQ(s.numor, 1);
        } else {
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_TRUE(s.title.empty());
            EXPECT_TRUE(s.counts.empty());
        }
    }
}

TEST(Sum_Powder_Numors, Sums_Of_The_Active_Numors) {
    // Three active K24 numors of 1600 cells, monitors 1000, 1000 and 2000,
    // and an inactive one of another wavelength.
    List l;
    for (int i = 0; i < 3; ++i) {
        std::vector<float> c(1600);
        for (int k = 0; k < 1600; ++k) c[static_cast<std::size_t>(k)] = float(k + i);
        l.push_back(one_frame(11 + i, 1.6f, 5.0f, i == 2 ? 2000.0f : 1000.0f, 30.0f + i, c));
    }
    l.insert(l.begin() + 1, one_frame(99, 2.4f, 40.0f, 5.0f, 7.0f, std::vector<float>(1600, 1e6f)));
    Active act = {true, false, true, true};
    POWDER_NUMOR_TYPE s;
    Sum_Powder_Numors(l, 4, act, s);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(s.monitor, 4000.0f);
    EXPECT_EQ(s.time, 30.0f + 31.0f + 32.0f);
    EXPECT_EQ(s.numor, 11);
    EXPECT_EQ(s.title, "T11");
    EXPECT_EQ(s.wave, 1.6f);
    EXPECT_EQ(s.scans[0], 5.0f);
    ASSERT_EQ(s.counts.rows(), 1600);
    EXPECT_EQ(s.counts(1600, 1), 1599.0f * 3 + 3);

    // entries 2 and 4 active: the header of entry 2
    Sum_Powder_Numors(l, 4, {false, true, false, true}, s);
    EXPECT_EQ(Lib_Error.ierr, 1);  // entry 2 has another wavelength
    l[1].wave = 1.6f;
    l[1].scans[0] = 5.0f;
    Sum_Powder_Numors(l, 4, {false, true, false, true}, s);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(s.numor, 99);

    // no entry: the message; no active entry: a blank record, no error
    Sum_Powder_Numors(l, 0, act, s);
    expect_error(" Number of Numors in the List was zero!");
    Sum_Powder_Numors(l, 3, {false, false, false, true}, s);
    EXPECT_EQ(Lib_Error.ierr, 0);
    EXPECT_EQ(s.numor, 0);
    EXPECT_TRUE(s.title.empty());
    Sum_Powder_Numors(l, 5, {true, true, true, true, true}, s);
    expect_error(" Number of Numors larger than the list given");
}

TEST(Sum_Powder_Numors, Calibration_Efficiencies) {
    List l = {one_frame(1, 1, 1, 10, 1, {8, 8, 8, 8}), one_frame(2, 1, 1, 10, 1, {4, 4, 4, 4})};
    CALIBRATION_DETECTOR_TYPE cal = calib(1, 4);
    cal.effic(1, 1) = 2.0f;   // half of each numor's counts
    cal.effic(1, 2) = 0.0f;   // not in use: adds nothing
    cal.active(1, 3) = 0;     // inactive: adds nothing
    cal.effic(1, 4) = -0.5f;  // divided by the magnitude
    POWDER_NUMOR_TYPE s;
    Sum_Powder_Numors(l, 2, {true, true}, s, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(s.counts(1, 1), 6.0f);
    EXPECT_EQ(s.counts(2, 1), 0.0f);
    EXPECT_EQ(s.counts(3, 1), 0.0f);
    EXPECT_EQ(s.counts(4, 1), 24.0f);

    // a calibration of fewer cells, a numor of fewer cells or without counts
    CALIBRATION_DETECTOR_TYPE small = calib(1, 3);
    Sum_Powder_Numors(l, 2, {true, true}, s, &small);
    expect_error(" Impossible to add the numors selected. The calibration does not cover the detector cells");
    List short_list = {l[0], one_frame(3, 1, 1, 10, 1, {1, 2, 3})};
    Sum_Powder_Numors(short_list, 2, {true, true}, s);
    expect_error("Impossible to add the numors selected. Not all Numors have the same number of cells!");
    POWDER_NUMOR_TYPE header_only = l[0];
    header_only.counts = Numor_Table<float>();
    Sum_Powder_Numors(List{header_only}, 1, {true}, s);
    expect_error("Impossible to add the numors selected. Not all Numors have the same number of cells!");
}

// ---- One numor to a pattern ----

TEST(Powder_Numor_To_DiffPattern, Points_And_Normalisation) {
    POWDER_NUMOR_TYPE n = one_frame(5, 1.5f, 10.0f, 400.0f, 30.0f, {5, 7, 9});
    n.conditions = {250, 251, 252, 0, 0};
    DIFFPAT_E_TYPE p;
    Powder_Numor_To_DiffPattern(n, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.x, (std::vector<float>{10.0f, 10.0f + 0.1f, 10.0f + 2 * 0.1f}));
    EXPECT_EQ(p.y, (std::vector<float>{5, 7, 9}));
    EXPECT_EQ(p.sigma, (std::vector<float>{5, 7, 9}));
    EXPECT_EQ(p.contributions, (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(p.xmin, 10.0f);
    EXPECT_EQ(p.xmax, p.x[2]);
    EXPECT_EQ(p.ymin, 5.0f);
    EXPECT_EQ(p.ymax, 9.0f);
    EXPECT_EQ(p.norm_monitor, 400.0f);
    EXPECT_EQ(p.monitor, 400.0f);
    EXPECT_EQ(p.count_time, 30.0f);
    EXPECT_EQ(p.step, 0.1f);
    EXPECT_EQ(p.num_points, 3);
    EXPECT_EQ(p.title, "T5, Instr: K24, Header:H5");
    EXPECT_EQ(p.instrument, "K24");
    EXPECT_EQ(p.radiation, "neutrons_cw");
    EXPECT_EQ(p.scat_var, "2theta");
    EXPECT_EQ(p.setpoint_temp, 250.0f);
    EXPECT_EQ(p.sample_temp, 252.0f);
    EXPECT_EQ(p.conversion[0], 1.5f);
    EXPECT_TRUE(p.sigma_is_variance);

    // twice the monitor: y doubled, sigma four times
    Powder_Numor_To_DiffPattern(n, p, 800.0f);
    EXPECT_EQ(p.y, (std::vector<float>{10, 14, 18}));
    EXPECT_EQ(p.sigma, (std::vector<float>{20, 28, 36}));
    EXPECT_EQ(p.ymin, 10.0f);
    EXPECT_EQ(p.ymax, 18.0f);
    EXPECT_EQ(p.norm_monitor, 800.0f);
    // -60 with time 30: factor 2
    Powder_Numor_To_DiffPattern(n, p, -60.0f);
    EXPECT_EQ(p.y, (std::vector<float>{10, 14, 18}));
    EXPECT_EQ(p.norm_monitor, 800.0f);

    // a zero monitor (or time) with a normalisation: the error, points as counted
    POWDER_NUMOR_TYPE z = n;
    z.monitor = 0.0f;
    Powder_Numor_To_DiffPattern(z, p, 100.0f);
    expect_error(" Powder_Numor_To_DiffPattern: zero monitor or time, pattern not normalised");
    EXPECT_EQ(p.y, (std::vector<float>{5, 7, 9}));
    z = n;
    z.time = 0.0f;
    Powder_Numor_To_DiffPattern(z, p, -60.0f);
    expect_error(" Powder_Numor_To_DiffPattern: zero monitor or time, pattern not normalised");
    Powder_Numor_To_DiffPattern(z, p, 100.0f);  // time not needed
    EXPECT_EQ(Lib_Error.ierr, 0);
    // no cells: the sizing's own failure, nothing else
    POWDER_NUMOR_TYPE none;
    Powder_Numor_To_DiffPattern(none, p, 100.0f);
    expect_error("Allocate_Pattern@DIFFPATT: Failed the attempt to allocate a DiffPat_Type!");
    EXPECT_TRUE(p.x.empty());
    EXPECT_TRUE(p.title.empty());
}

TEST(Powder_Numor_To_DiffPattern, Calibrated_Order) {
    POWDER_NUMOR_TYPE n = one_frame(5, 1.5f, 10.0f, 400.0f, 30.0f, {5, 7, 9});
    CALIBRATION_DETECTOR_TYPE cal = calib(1, 3);
    cal.posx = {0.5f, 0.1f, 0.3f};
    Cell_Order = {2, 3, 1};
    DIFFPAT_E_TYPE p, plain;
    Powder_Numor_To_DiffPattern(n, plain);
    Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal, true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.x, (std::vector<float>{10.0f + 0.1f, 10.0f + 0.3f, 10.0f + 0.5f}));
    EXPECT_EQ(p.y, (std::vector<float>{7, 9, 5}));
    EXPECT_EQ(p.xmin, 10.0f);
    EXPECT_EQ(p.xmax, 10.5f);
    Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal, false, true);
    EXPECT_EQ(p.x, plain.x);
    EXPECT_EQ(p.y, (std::vector<float>{7, 9, 5}));
    // a calibration without either switch, and switches without a calibration
    Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal);
    EXPECT_EQ(p.x, plain.x);
    EXPECT_EQ(p.y, plain.y);
    Powder_Numor_To_DiffPattern(n, p, std::nullopt, nullptr, true, true);
    EXPECT_EQ(p.y, plain.y);
    // an order shorter than the cells, unset, or naming a cell beyond them
    const std::string msg = " Powder_Numor_To_DiffPattern: calibrated order not set for the detector cells";
    for (const auto& order : {std::vector<int32_t>{2, 1}, std::vector<int32_t>{}, std::vector<int32_t>{1, 2, 4}}) {
        Cell_Order = order;
        Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal, true);
        expect_error(msg);
        Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal, false, true);
        expect_error(msg);
    }
    Cell_Order = {2, 3, 1};
    cal.posx.resize(2);
    Powder_Numor_To_DiffPattern(n, p, std::nullopt, &cal, true);
    expect_error(msg);
}

// ---- K8 ----

TEST(K8_Addition, One_Numor) {
    const float a = 20.0f;
    List l = {k8(a, 1000.0f, k8_profile)};
    DIFFPAT_E_TYPE p;
    Adding_Numors_K8_DiffPattern(l, 1, {true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(p.num_points, 1024);
    EXPECT_EQ(p.x.front(), a);
    EXPECT_EQ(p.x.back(), a + 127.875f);
    EXPECT_EQ(p.xmin, a);
    EXPECT_EQ(p.xmax, a + 127.875f);
    EXPECT_EQ(p.step, 0.125f);
    EXPECT_EQ(p.monitor, 1000.0f);
    EXPECT_EQ(p.title, "Si, Instr: K8, Header:abc");
    EXPECT_EQ(p.instrument, "K8");
    for (int i = 0; i < 1024; ++i) {
        const std::size_t ip = static_cast<std::size_t>(i);
        const int bank = i / 120 + 1, m = i % 120 + 1;  // 15 degrees = 120 points
        if (m > 64) {  // between banks
            ASSERT_EQ(p.y[ip], 0.0f) << i;
            ASSERT_EQ(p.sigma[ip], 1.0f) << i;
            ASSERT_EQ(p.contributions[ip], 0) << i;
        } else {
            ASSERT_EQ(p.contributions[ip], 1) << i;
            ASSERT_FLOAT_EQ(p.y[ip], k8_profile(m, bank)) << i;
            ASSERT_EQ(p.sigma[ip], p.y[ip]) << i;  // M is the numor's own monitor
        }
    }
    EXPECT_FLOAT_EQ(p.ymax, k8_profile(64, 9));

    // two identical numors: the same y, half the sigma, two contributions
    DIFFPAT_E_TYPE two;
    Adding_Numors_K8_DiffPattern(List{l[0], l[0]}, 2, {true, true}, two);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(two.y[i], p.y[i]);
        EXPECT_EQ(two.sigma[i], p.sigma[i] / 2.0f);
        EXPECT_EQ(two.contributions[i], 2);
    }
    // monitors m1 and m2: the second scaled by m1 / m2
    Adding_Numors_K8_DiffPattern(List{l[0], k8(a, 2000.0f, k8_profile)}, 2, {true, true}, two);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(two.monitor, 1000.0f);
    const float c1 = k8_profile(1, 1);
    EXPECT_FLOAT_EQ(two.y[0], (c1 + c1 / 2) / 2);
    EXPECT_FLOAT_EQ(two.sigma[0], (c1 + (c1 / 2) * 0.5f) / 4);
    // detector 3: the grid of all banks, points inside bank 3 only
    Adding_Numors_K8_DiffPattern(l, 1, {true}, two, std::nullopt, 3);
    ASSERT_EQ(two.num_points, 1024);
    for (int i = 0; i < 1024; ++i) {
        const bool in3 = i >= 240 && i < 240 + 64;
        ASSERT_EQ(two.contributions[static_cast<std::size_t>(i)], in3 ? 1 : 0) << i;
    }
    // a norm_value
    Adding_Numors_K8_DiffPattern(l, 1, {true}, two, 500.0f);
    EXPECT_EQ(two.monitor, 500.0f);
    EXPECT_FLOAT_EQ(two.y[0], c1 / 2);
    // all angles negative: the bounds are those of the cells
    Adding_Numors_K8_DiffPattern(List{k8(-300.0f, 1000.0f, k8_profile)}, 1, {true}, two);
    EXPECT_EQ(two.xmax, -300.0f + 127.875f);
}

TEST(K8_Addition, Calibration) {
    const float a = 20.0f;
    // a linear profile in angle and a spike in an inactive cell
    auto linear = [](int m, int k) { return (k == 1 && m == 10) ? 1.0e6f : 100.0f + 8.0f * m + 1000.0f * k; };
    List l = {k8(a, 1000.0f, linear)};
    CALIBRATION_DETECTOR_TYPE cal = calib(64, 9);
    cal.posx[0] = 0.0625f;  // bank 1 half a cell up: the grid falls between the nodes of the others
    cal.posx[1] = 0.2f;
    cal.active(10, 1) = 0;
    DIFFPAT_E_TYPE p;
    Adding_Numors_K8_DiffPattern(l, 1, {true}, p, std::nullopt, std::nullopt, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.xmin, a + 0.0625f);
    // bank 1 at the grid's own nodes: cell 10 is left out of its curve, the
    // line through its neighbours stands in its place
    EXPECT_FLOAT_EQ(p.y[9], 100.0f + 80.0f + 1000.0f);
    EXPECT_EQ(p.contributions[9], 1);
    // bank 3 (no shift): grid points half-way between its nodes reproduce
    // the line exactly
    for (int i = 240; i < 240 + 63; ++i) {
        const float x = p.x[static_cast<std::size_t>(i)];
        const float m = (x - (30.0f + a)) / 0.125f + 1.0f;
        ASSERT_EQ(p.contributions[static_cast<std::size_t>(i)], 1) << i;
        ASSERT_FLOAT_EQ(p.y[static_cast<std::size_t>(i)], 100.0f + 8.0f * m + 3000.0f) << i;
    }
    // bank 2 shifted by 0.2: its first cell at a + 15.2
    const std::size_t first2 = 120;  // xmin + 15.0
    EXPECT_EQ(p.contributions[first2], 0);  // a + 15.0625 lies below a + 15.2
    EXPECT_EQ(p.contributions[first2 + 2], 1);

    // The located cell is the p-th cell in use, mapped back to its number:
    // cell 5 off, so at the node of cell 8 the position found is the sixth
    // cell in use, cell 7, whose efficiency weighs the variance.
    CALIBRATION_DETECTOR_TYPE c2 = calib(64, 9);
    c2.active(5, 1) = 0;
    c2.effic(7, 1) = 2.0f;
    c2.effic(6, 1) = 4.0f;
    List flat = {k8(a, 1000.0f, [](int, int) { return 64.0f; })};
    Adding_Numors_K8_DiffPattern(flat, 1, {true}, p, std::nullopt, 1, &c2);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    const std::size_t node8 = 7;
    ASSERT_EQ(p.x[node8], a + 7 * 0.125f);
    EXPECT_EQ(p.y[node8], 64.0f);
    EXPECT_EQ(p.sigma[node8], 64.0f / 2.0f);

    // a bank with a single cell in use has no curve: it adds nothing
    CALIBRATION_DETECTOR_TYPE one = calib(64, 9);
    for (int m = 2; m <= 64; ++m) one.active(m, 2) = 0;
    Adding_Numors_K8_DiffPattern(l, 1, {true}, p, std::nullopt, std::nullopt, &one);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.contributions[120], 0);  // the one cell of bank 2
    EXPECT_EQ(p.contributions[0], 1);

    // no cell in use anywhere; a zero efficiency counts as not in use
    CALIBRATION_DETECTOR_TYPE off = calib(64, 9);
    for (int k = 1; k <= 9; ++k)
        for (int m = 1; m <= 64; ++m) off.active(m, k) = k == 9 && m == 1 ? 1 : 0;
    off.effic(1, 9) = 0.0f;
    Adding_Numors_K8_DiffPattern(l, 1, {true}, p, std::nullopt, std::nullopt, &off);
    expect_error(" No detector cell in use");
    EXPECT_TRUE(p.x.empty());
}

TEST(K8_Addition, Checks) {
    List l = {k8(20.0f, 1000.0f, k8_profile, 123)};
    DIFFPAT_E_TYPE p;
    const struct {
        const char* what;
        std::function<void(List&, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE&)> change;
        bool with_cal;
        std::string msg;
    } cases[] = {
        {"no numors", [](List&, Active&, int32_t& n, CALIBRATION_DETECTOR_TYPE&) { n = 0; }, false,
         " Number of Numors in the List was zero!"},
        {"none active", [](List&, Active& a, int32_t&, CALIBRATION_DETECTOR_TYPE&) { a = {false}; }, false,
         " Number of active Numors in the List was zero!"},
        {"active only beyond n_numors",
         [](List& l, Active& a, int32_t& n, CALIBRATION_DETECTOR_TYPE&) {
             l.push_back(l[0]);
             a = {false, true};
             n = 1;
         },
         false, " Number of active Numors in the List was zero!"},
        {"n_numors beyond the list", [](List&, Active&, int32_t& n, CALIBRATION_DETECTOR_TYPE&) { n = 2; }, false,
         " Number of Numors larger than the list given"},
        {"counts 63 x 9",
         [](List& l, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE&) { l[0].counts = Numor_Table<float>(63, 9); },
         false, " Impossible to add the numors selected. Numor 123 does not have the shape of its instrument"},
        {"two rows of tmc_ang",
         [](List& l, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE&) { l[0].tmc_ang = Numor_Table<float>(2, 9); },
         false, " Impossible to add the numors selected. Numor 123 does not have the shape of its instrument"},
        {"zero monitor", [](List& l, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE&) { l[0].monitor = 0; }, false,
         " Impossible to add the numors selected. Numor 123 has a zero monitor or time"},
        {"a K2C calibration",
         [](List&, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE& c) { c = calib(1, 25); }, true,
         " Impossible to add the numors selected. The calibration does not cover the detector cells"},
        {"eight positions", [](List&, Active&, int32_t&, CALIBRATION_DETECTOR_TYPE& c) { c.posx.resize(8); }, true,
         " Impossible to add the numors selected. The calibration does not cover the detector cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        List list = l;
        Active act = {true};
        int32_t n = 1;
        CALIBRATION_DETECTOR_TYPE cal = calib(64, 9);
        c.change(list, act, n, cal);
        p.title = "stale";
        Adding_Numors_K8_DiffPattern(list, n, act, p, std::nullopt, std::nullopt, c.with_cal ? &cal : nullptr);
        expect_error(c.msg);
        EXPECT_TRUE(p.title.empty());
        EXPECT_TRUE(p.x.empty());
    }
}

// ---- K2C ----

TEST(K2C_Addition, Cell_Angles_And_Grid_Step) {
    // three cells, frames at 30.0, 30.1, 30.2: cell 3 at the frame angle,
    // cells 2 and 1 six and twelve degrees below, holding the counts of
    // cells 2 and 1 of the numor reversed.
    auto counts = [](int c, int f) { return 10.0f * c + f; };
    List l = {frames("K2C", 3, {30.0f, 30.1f, 30.2f}, {500, 600, 700}, counts, 3, 7)};
    DIFFPAT_E_TYPE p;
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.step, std::fabs(30.0f - 30.1f));
    EXPECT_EQ(p.xmin, 30.0f - 6.0f - 6.0f);
    EXPECT_EQ(p.xmax, 30.2f);
    EXPECT_EQ(p.monitor, 500.0f);  // M from the first frame, the counts raw
    EXPECT_EQ(p.instrument, "K2C");
    EXPECT_EQ(p.x[0], 18.0f);
    EXPECT_EQ(p.y[0], counts(3, 1));  // curve 1 holds cell 3
    EXPECT_EQ(p.sigma[0], counts(3, 1));
    EXPECT_EQ(p.contributions[0], 1);
    // curve 3 holds cell 1, whose counts run linearly with the frame angle
    const std::size_t on3 = static_cast<std::size_t>(std::lround((30.05f - 18.0f) / p.step));
    ASSERT_GT(p.x[on3], 30.0f);
    ASSERT_LT(p.x[on3], 30.2f);
    EXPECT_NEAR(p.y[on3], counts(1, 1) + (p.x[on3] - 30.0f) / 0.1f, 1e-3f);
    EXPECT_EQ(p.contributions[on3], 1);

    // the step from the first active numor's first two frame angles
    List l2 = {frames("K2C", 2, {5.0f, 5.5f}, {1, 1}, counts, 3, 1),
               frames("K2C", 2, {10.0f, 10.05f, 10.10f}, {1, 1, 1}, counts, 3, 2),
               frames("K2C", 2, {11.0f, 11.2f}, {1, 1}, counts, 3, 3)};
    Adding_Numors_K2C_DiffPattern(l2, 3, {false, true, true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.step, std::fabs(10.0f - 10.05f));

    // the first active numor needs two different frame angles
    const std::string no_step = " No grid step: the first active numor needs two different frame angles";
    Adding_Numors_K2C_DiffPattern(List{frames("K2C", 2, {10.0f}, {1}, counts, 3)}, 1, {true}, p);
    expect_error(no_step);
    Adding_Numors_K2C_DiffPattern(List{frames("K2C", 2, {10.0f, 10.0f, 10.1f}, {1, 1, 1}, counts, 3)}, 1, {true}, p);
    expect_error(no_step);
    // a numor with fewer cells than the first of the list
    List l3 = {l[0], frames("K2C", 2, {30.0f, 30.1f}, {1, 1}, counts, 3, 55)};
    Adding_Numors_K2C_DiffPattern(l3, 2, {true, true}, p);
    expect_error(" Impossible to add the numors selected. Numor 55 does not have the shape of its instrument");
}

TEST(K2C_Addition, Calibration_And_Variance) {
    // Two cells, one frame monitor per frame; with a calibration each frame
    // is normalised by its own monitor and the efficiency.
    auto counts = [](int c, int f) { return c == 1 ? 50.0f : 20.0f * f; };
    List l = {frames("K2C", 2, {40.0f, 40.5f, 41.0f}, {250, 500, 1000}, counts, 3)};
    CALIBRATION_DETECTOR_TYPE cal = calib(1, 2);
    cal.posx = {0.25f, -6.0f};
    cal.effic(1, 1) = 0.5f;   // cell 1: curve 2
    cal.effic(1, 2) = -2.0f;  // cell 2: curve 1
    DIFFPAT_E_TYPE p;
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p, 1000.0f, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // curve 2 (cell 1) lies at the frame angle + posx(1); curve 1 (cell 2)
    // at frame angle + posx(1) + posx(2)
    EXPECT_EQ(p.xmin, 40.0f + 0.25f - 6.0f);
    EXPECT_EQ(p.xmax, 41.0f + 0.25f);
    // the first point: curve 1's first frame, count 20 of cell 2:
    // g = M / (|e| * monitor) = 1000 / (2 * 250) = 2, y = count * g, sigma = count * g^2
    EXPECT_EQ(p.y[0], 20.0f * 2.0f);
    EXPECT_EQ(p.sigma[0], 20.0f * 4.0f);
    // curve 2's first node: g = 1000 / (0.5 * 250) = 8
    const std::size_t node = static_cast<std::size_t>(std::lround((40.25f - p.xmin) / p.step));
    ASSERT_FLOAT_EQ(p.x[node], 40.25f);
    EXPECT_FLOAT_EQ(p.y[node], 50.0f * 8.0f);
    EXPECT_FLOAT_EQ(p.sigma[node], 50.0f * 64.0f);

    // an inactive or zero-efficiency cell takes no part
    cal.active(1, 2) = 0;
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p, 1000.0f, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.xmin, 40.25f);
    cal.active(1, 2) = 1;
    cal.effic(1, 1) = 0.0f;
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p, 1000.0f, &cal);
    EXPECT_EQ(p.xmax, 41.0f + 0.25f - 6.0f);
    cal.effic(1, 2) = 0.0f;
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p, 1000.0f, &cal);
    expect_error(" No detector cell in use");

    // a zero frame monitor, a calibration of fewer cells
    List z = l;
    z[0].tmc_ang(2, 3) = 0.0f;
    CALIBRATION_DETECTOR_TYPE ok = calib(1, 2);
    Adding_Numors_K2C_DiffPattern(z, 1, {true}, p, std::nullopt, &ok);
    expect_error(" Impossible to add the numors selected. Numor 100 has a zero monitor or time");
    CALIBRATION_DETECTOR_TYPE small = calib(1, 1);
    Adding_Numors_K2C_DiffPattern(l, 1, {true}, p, std::nullopt, &small);
    expect_error(" Impossible to add the numors selected. The calibration does not cover the detector cells");
}

// ---- K24S ----

// Numors of one cell and two frames at 10 and 20 degrees: every grid point
// below 20 collects the first frame's count of each numor.
List k24s_list(const std::vector<float>& values) {
    List l;
    for (float v : values)
        l.push_back(frames("K24", 1, {10.0f, 20.0f}, {100, 100}, [v](int, int f) { return f == 1 ? v : 0.0f; }, 4));
    return l;
}

TEST(K24S_Addition, Rejection) {
    const struct {
        std::vector<float> values;
        float y, sigma;
        int n;
    } cases[] = {
        {{10, 11, 12, 100}, 11.0f, 33.0f / 9.0f, 3},  // 100 rejected; the listing's sigma sqrt(33)/3
        {{3, 400}, 201.5f, 403.0f / 4.0f, 2},           // two values both kept
        {{5, 5, 5}, 5.0f, 15.0f / 9.0f, 3},
        {{7}, 7.0f, 7.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        List l = k24s_list(c.values);
        DIFFPAT_E_TYPE p;
        Adding_Numors_K24S_DiffPattern(l, int32_t(l.size()), Active(l.size(), true), p);
        ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_EQ(p.step, 0.05f);
        EXPECT_EQ(p.instrument, "K24");
        EXPECT_TRUE(p.sigma_is_variance);
        EXPECT_EQ(p.num_points, 201);
        EXPECT_EQ(p.y[0], c.y);
        EXPECT_EQ(p.sigma[0], c.sigma);
        EXPECT_EQ(p.contributions[0], c.n);
        EXPECT_EQ(p.monitor, 100.0f);
    }
}

TEST(K24S_Addition, Frames_Bounds_And_Calibration) {
    // numor 1: frames at 10.0 and 10.5; numor 2: 10.25 and 10.5
    List l = {frames("K24", 1, {10.0f, 10.5f}, {100, 100}, [](int, int f) { return f == 1 ? 1.0f : 2.0f; }, 4, 1),
              frames("K24", 1, {10.25f, 10.5f}, {100, 100}, [](int, int f) { return f == 1 ? 30.0f : 40.0f; }, 4, 2)};
    DIFFPAT_E_TYPE p;
    Adding_Numors_K24S_DiffPattern(l, 2, {true, true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    ASSERT_EQ(p.num_points, 11);
    EXPECT_EQ(p.y[0], 1.0f);  // below numor 2's first frame: numor 1 alone
    EXPECT_EQ(p.contributions[0], 1);
    EXPECT_EQ(p.x[10], 10.5f);
    EXPECT_EQ(p.y[10], 21.0f);  // on the last frames: 2 and 40
    EXPECT_EQ(p.count_time, 20.0f);

    // Cells 0.05 apart from the frame angle; with a calibration, a cell off
    // takes part in neither bounds nor points, and each numor is scaled by
    // |norm| / its time and divided by efficiency and frame monitor.
    List m = {frames("K24", 3, {10.0f, 10.5f}, {100, 200}, [](int c, int) { return 10.0f * c; }, 4, 1),
              frames("K24", 3, {10.0f, 10.5f}, {100, 200}, [](int c, int) { return 10.0f * c; }, 4, 2)};
    m[1].time = 20.0f;
    m[1].monitor = 50.0f;
    CALIBRATION_DETECTOR_TYPE cal = calib(1, 3);
    cal.active(1, 3) = 0;
    cal.effic(1, 2) = 0.5f;
    Adding_Numors_K24S_DiffPattern(m, 2, {true, true}, p, -40.0f, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.xmin, 10.0f);
    EXPECT_EQ(p.xmax, static_cast<float>(10.5 + 0.05 * double(0.05f) / 0.05));  // cell 2 of the last frame
    // first point: cell 1 of both numors: 10 * 4 / (1 * 100) and 10 * 2 / 100
    EXPECT_FLOAT_EQ(p.y[0], (0.4f + 0.2f) / 2);
    EXPECT_EQ(p.contributions[0], 2);
    // monitor and norm_monitor describe the last numor: s = 40 / 20
    EXPECT_EQ(p.monitor, 2.0f);
    EXPECT_EQ(p.norm_monitor, 50.0f * 2.0f);
    // a norm_value of 0 or more is the scale factor itself
    Adding_Numors_K24S_DiffPattern(m, 2, {true, true}, p, 300.0f, &cal);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_FLOAT_EQ(p.y[0], 10.0f * 300.0f / 100.0f);
    EXPECT_EQ(p.monitor, 300.0f);
    EXPECT_EQ(p.norm_monitor, 300.0f);
    EXPECT_TRUE(std::isfinite(p.ymax));
    // a zero time with a negative norm_value, a zero frame monitor
    List z = m;
    z[1].time = 0.0f;
    Adding_Numors_K24S_DiffPattern(z, 2, {true, true}, p, -40.0f, &cal);
    expect_error(" Impossible to add the numors selected. Numor 2 has a zero monitor or time");
    z = m;
    z[0].tmc_ang(2, 2) = 0.0f;
    Adding_Numors_K24S_DiffPattern(z, 2, {true, true}, p, 10.0f, &cal);
    expect_error(" Impossible to add the numors selected. Numor 1 has a zero monitor or time");
    // three rows of tmc_ang
    z = m;
    z[1].tmc_ang = Numor_Table<float>(3, 2);
    Adding_Numors_K24S_DiffPattern(z, 2, {true, true}, p);
    expect_error(" Impossible to add the numors selected. Numor 2 does not have the shape of its instrument");
}

// ---- Dispatcher ----

TEST(Adding_Numors_DiffPattern, By_Instrument) {
    DIFFPAT_E_TYPE p;
    // "  k8": the K8 routine
    List l8 = {k8(20.0f, 1000.0f, k8_profile, 123456), k8(20.0f, 1000.0f, k8_profile, 123460)};
    l8[0].instrument = "  k8";
    Adding_Numors_DiffPattern(l8, 2, {true, true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.num_points, 1024);
    EXPECT_EQ(p.title, "Si, Instr:   k8, Header:abc  Numors added from  123456 to  123460");
    // "  K2C" cut to four characters: K2, not implemented; the title amended
    l8[0].instrument = "  K2C";
    Adding_Numors_DiffPattern(l8, 2, {true, true}, p);
    expect_error(" Not Implemented for the Powder Instrument name: K2");
    EXPECT_EQ(p.title, "  Numors added from  123456 to  123460");
    EXPECT_TRUE(p.x.empty());
    l8[0].instrument = "K3E";
    Adding_Numors_DiffPattern(l8, 2, {true, true}, p);
    expect_error(" Not Implemented for the Powder Instrument name: K3E");
    EXPECT_EQ(p.title.substr(0, 2), "  ");
    l8[0].instrument = "   ";
    Adding_Numors_DiffPattern(l8, 2, {true, true}, p);
    expect_error(" The Instrument name for the first active numor was empty!");
    EXPECT_TRUE(p.title.empty());
    Adding_Numors_DiffPattern(l8, 2, {false, false}, p);
    expect_error(" Number of active Numors in the List was zero!");
    Adding_Numors_DiffPattern(l8, 0, {true, true}, p);
    expect_error(" Number of Numors in the List was zero!");

    // K24 whose first entry (inactive) has three frames: the K24S routine
    List l24;
    for (int i = 0; i < 5; ++i) l24.push_back(one_frame(200 + i, 1.5f, 10.0f, 100, 1, {1, 2, 3}));
    POWDER_NUMOR_TYPE three = frames("K24", 3, {10.0f, 10.5f, 11.0f}, {100, 100, 100}, [](int, int) { return 1.0f; }, 4);
    List ls = l24;
    ls[0] = three;
    Adding_Numors_DiffPattern(ls, 5, {false, true, false, false, true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.step, 0.05f);
    // a first entry of one frame: summed and converted; entries 2 and 5
    Adding_Numors_DiffPattern(l24, 5, {false, true, false, false, true}, p);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.step, 0.1f);
    EXPECT_EQ(p.y, (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(p.title, "T201, Instr: K24, Header:H201  Numors added from     201 to     204");
    // with a calibration and both switches: positions win
    CALIBRATION_DETECTOR_TYPE cal = calib(1, 3);
    cal.posx = {0.5f, 0.1f, 0.3f};
    Cell_Order = {2, 3, 1};
    Adding_Numors_DiffPattern(l24, 5, {false, true, false, false, true}, p, std::nullopt, std::nullopt, &cal, true,
                              true);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(p.x[0], 10.0f + 0.1f);
    // a failed summation stops the call with its message
    l24[4].wave = 3.0f;
    Adding_Numors_DiffPattern(l24, 5, {false, true, false, false, true}, p);
    expect_error("Impossible to add the numors selected. Not all Numors have the same Wavelength!");
    EXPECT_TRUE(p.x.empty());
    EXPECT_EQ(p.title, "  Numors added from     201 to     204");
}

// ---- Parallel loops ----

TEST(Parallel_Addition, One_Thread_And_Several_Give_The_Same_Pattern) {
    // K8: many numors at staggered angles; K2C and K24S with a calibration
    // and many frames.
    List l8;
    for (int j = 0; j < 48; ++j)
        l8.push_back(k8(20.0f + 0.37f * float(j), 900.0f + float(j), [j](int m, int k) {
            return float((m * 37 + k * 11 + j * 5) % 97) + 1.0f;
        }));
    CALIBRATION_DETECTOR_TYPE cal8 = calib(64, 9);
    for (int k = 1; k <= 9; ++k) cal8.posx[static_cast<std::size_t>(k - 1)] = 0.01f * float(k);
    cal8.active(3, 2) = 0;
    cal8.effic(7, 4) = 1.7f;

    std::vector<float> ang, mon;
    for (int f = 0; f < 500; ++f) {
        ang.push_back(20.0f + 0.05f * float(f));
        mon.push_back(1000.0f + float(f % 13));
    }
    auto count = [](int c, int f) { return float((c * 7 + f * 3) % 50) + 2.0f; };
    List l2 = {frames("K2C", 25, ang, mon, count, 3, 1), frames("K2C", 25, ang, mon, count, 3, 2)};
    CALIBRATION_DETECTOR_TYPE cal2 = calib(1, 25, 1.1f);
    for (int c = 0; c < 25; ++c) cal2.posx[static_cast<std::size_t>(c)] = c == 0 ? 0.1f : -6.0f * float(c);
    List l24 = {frames("K24", 40, ang, mon, count, 4, 1), frames("K24", 40, ang, mon, count, 4, 2)};
    CALIBRATION_DETECTOR_TYPE cal24 = calib(1, 40, 0.9f);
    cal24.active(1, 5) = 0;

    auto run_all = [&] {
        std::vector<DIFFPAT_E_TYPE> out(3);
        Adding_Numors_K8_DiffPattern(l8, 48, Active(48, true), out[0], std::nullopt, std::nullopt, &cal8);
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        Adding_Numors_K2C_DiffPattern(l2, 2, {true, true}, out[1], 5000.0f, &cal2);
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        Adding_Numors_K24S_DiffPattern(l24, 2, {true, true}, out[2], -30.0f, &cal24);
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        return out;
    };
    // The loops split however little they hold (a share of 0).
    const vtlo_test::Thread_Share_Scope share(0);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto serial = run_all();
    omp_set_num_threads(std::max(4, threads));
    const auto parallel = run_all();
    omp_set_num_threads(threads);
    for (std::size_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_GT(serial[r].num_points, 100);
        EXPECT_EQ(serial[r].x, parallel[r].x);
        EXPECT_EQ(serial[r].y, parallel[r].y);
        EXPECT_EQ(serial[r].sigma, parallel[r].sigma);
        EXPECT_EQ(serial[r].contributions, parallel[r].contributions);
        EXPECT_EQ(serial[r].xmin, parallel[r].xmin);
        EXPECT_EQ(serial[r].xmax, parallel[r].xmax);
    }
}

}  // namespace
