// The work of a run on one numor, on small in-memory numors: geometry and
// domain, profile and strong test, ellipsoid model, integration, and the
// refinement sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "foundation/vtlo_maths.h"
#include "programs/tarvo/tarvo_integrate.h"
#include "programs/tarvo/tarvo_library.h"
#include "programs/tarvo/tarvo_ubsolve.h"
#include "runtime/vtlo_format.h"
#include "tests/tarvo/tarvo_integrate_fixture.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Fixture_Centre;
using tarvo_test::Numor_Fixture;

namespace {

constexpr double Rad = 3.14159265358979323846 / 180.0;

// Whitespace-separated fields of a line.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Flag(const Numor_Work& w, int k) { return w.flags[std::size_t(Flag_At_Position(k) - 1)]; }

// A 16 x 16 window around the detector's centre and a standard volume of
// 200 voxels, so that a peak stands well above the window's background.
void Small_Window() {
    config.i_first = 4;
    config.i_last = 19;
    config.j_first = 8;
    config.j_last = 23;
    config.weak_volume = 200.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry.

TEST(TarvoGeometry, JacobianIsTheDerivativeOfTheScatteringVector) {
    // With phi = chi = omega = 0, D = wavelength * J^-1, so J = wavelength * D^-1;
    // its columns must be the derivatives of v(gamma, omega, nu) with omega a
    // rotation about z, by central differences.
    for (const auto& [gamma, nu] : std::vector<std::pair<double, double>>{{30.0, 0.0}, {50.0, 12.0}, {75.0, -20.0}}) {
        Numor_Fixture fx("jac");
        fx.num.angles = {0.0f, float(nu), 0.0f, float(gamma), 0.0f};
        fx.num.geometry = nu != 0.0 ? 2 : 1;
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        // Undo the coupling row (coupling 0 here) and invert D / wavelength.
        Matrix<float> d(3, 3), di(3, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) d(i + 1, j + 1) = float(w.D[std::size_t(i)][std::size_t(j)] / w.wave);
        Inverse_Matrix3_Scaled(d.view(), di.view());
        auto v = [](double g, double o, double n) {
            const double x = std::cos(n) * std::sin(g), y = std::cos(n) * std::cos(g) - 1.0, z = std::sin(n);
            return std::array<double, 3>{std::cos(o) * x + std::sin(o) * y, -std::sin(o) * x + std::cos(o) * y, z};
        };
        const double g = gamma * Rad, n = nu * Rad, h = 1e-6;
        for (int col = 0; col < 3; ++col) {
            double a[3] = {g, 0.0, n}, b[3] = {g, 0.0, n};
            a[col] += h;
            b[col] -= h;
            const auto pa = v(a[0], a[1], a[2]), pb = v(b[0], b[1], b[2]);
            for (int row = 0; row < 3; ++row) {
                const double fd = (pa[std::size_t(row)] - pb[std::size_t(row)]) / (2 * h);
                // The omega column is the derivative of the lab vector for a
                // crystal turned by -omega (the OMEGA matrix's sense).
                const double expect = col == 1 ? -fd : fd;
                EXPECT_NEAR(di(row + 1, col + 1), expect, 1e-5) << "gamma " << gamma << " nu " << nu << " col " << col;
            }
        }
    }
}

TEST(TarvoGeometry, CentreIndicesAndSkips) {
    // Processing UB equal to the numor's: dh = 0 and the centre from the
    // offsets alone, rows by the row pixel, columns by the column pixel.
    {
        Numor_Fixture fx("centre");
        config.hor_offset = 3.0f;
        config.ver_offset = -4.0f;
        config.omega_offset = 0.2f;
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.dh, (Vec3f{0, 0, 0}));
        EXPECT_EQ(w.hp, fx.num.hkl);
        EXPECT_FLOAT_EQ(w.C1, Fixture_Centre[0] + 3.0f / 1.5f);
        EXPECT_FLOAT_EQ(w.C2, Fixture_Centre[1] - 4.0f / 2.0f);
        EXPECT_FLOAT_EQ(w.CF, Fixture_Centre[2] + 2.0f);
        EXPECT_FLOAT_EQ(w.gammap, 30.0f);
        EXPECT_FLOAT_EQ(w.temperature, 12.5f);
    }
    // A working UB that maps h to indices 0.3 away: "Large Delta-H", rounded
    // indices and a shifted prediction.
    {
        Numor_Fixture fx("delta");
        config.ub_given = true;
        config.ub = {{{0.25f / 1.3f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.hp, (Vec3f{1, 2, 3}));
        EXPECT_NEAR(w.dh[0], -0.3f, 1e-5);
        EXPECT_TRUE(Contains(fx.Text(".ans"), " **** Large Delta-H: H, Hproc :  (   1.00   2.00   3.00)  (   1.30   2.00   3.00)"));
        EXPECT_GT(std::fabs(w.C1 - Fixture_Centre[0]) + std::fabs(w.C2 - Fixture_Centre[1]) + std::fabs(w.CF - Fixture_Centre[2]), 0.5f);
    }
    // Half-integral indices with integer output: ignored with F17.
    {
        Numor_Fixture fx("halves");
        config.ub_given = true;
        config.ub = {{{0.25f / 1.5f, 0, 0}, {0, 0.25f / 1.25f, 0}, {0, 0, 0.25f}}};
        Numor_Work w;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Flag(w, 17), 1);
        EXPECT_TRUE(Contains(fx.Text(".ans"), "\n **** Non-Integral Indices.  Ignore Scan ****\n"));
    }
    // A zero UB (a NeXus scan without one): skipped with the " => " line.
    {
        Numor_Fixture fx("zero");
        fx.num.ub = {};
        Numor_Work w;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Numor_Geometry(fx.num, fx.st, w));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(" => ", 0), 0u) << out;
        EXPECT_TRUE(Contains(out, "  4711 **** The Processing UB-Matrix is Singular, Skipped"));
    }
}

// Without a WAV the first numor's wavelength is taken for the whole run,
// said once as it is taken; a numor whose own lies more than 1 % from the
// one taken (the first numor's, or the WAV's) is said with both.
TEST(TarvoGeometry, TheWavelengthTakenAndNumorsOfAnother) {
    Numor_Fixture fx("waves");
    config_file = "r.usr";
    const struct {
        int32_t numor;
        float wave;
        std::string said;
    } numors[] = {
        {4711, 1.2f,
         " => Configuration file r.usr gives no WAV: the wavelength taken is numor 004711's, 1.2 angstrom, for every "
         "numor of the run\n"},
        {4712, 1.32f,
         " => Numor 004712 gives the wavelength 1.32, 10 % from the wavelength 1.2 the run takes (numor 004711's: r.usr "
         "gives no WAV)\n"},
        {4713, 1.21f, ""},  // within 1 %
        {4714, 0.0f, ""},   // none recorded
    };
    for (const auto& n : numors) {
        SCOPED_TRACE(n.numor);
        fx.num.numor = n.numor;
        fx.num.wave = n.wave;
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), n.said);
        EXPECT_EQ(w.wave, 1.2f);
        EXPECT_EQ(config.wavelength, 1.2f);
    }
    // a WAV given: the numors' own beside it
    config.wavelength = 1.0f;
    fx.st.wave_numor = 0;
    fx.num.wave = 1.2f;
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " => Numor 004714 gives the wavelength 1.2, 20 % from the wavelength 1 the run takes (the WAV of r.usr)\n");
    EXPECT_EQ(w.wave, 1.0f);
    config_file.clear();
}

TEST(TarvoGeometry, FramesScanAndNormalBeam) {
    // A numor shorter than the window: the note, and the last frame lowered.
    {
        Numor_Fixture fx("short", 40);
        fx.Set_Frames(30);
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Contains(out, "   4711 **** Data Requested Beyond Final Step\n"));
        EXPECT_EQ(w.last, 30);
        EXPECT_EQ(config.k_last, 30);
        EXPECT_EQ(config.k_last_saved, 40);
    }
    // No variation of the scanned angle: abandoned; one sticking step: F16.
    {
        Numor_Fixture fx("still");
        for (float& s : fx.num.scan) s = 15.0f;
        Numor_Work w;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Numor_Geometry(fx.num, fx.st, w));
        // (the first numor of a run without WAV gives its wavelength, said)
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  " => The configuration gives no WAV: the wavelength taken is numor 004711's, 1.2 angstrom, for every "
                  "numor of the run\n\n  No Variation In Omega For Numor  4711 Integration Abandoned.\n");
    }
    // The variation is measured from the numor's first frame: a window that
    // starts after frame 1, over frames that do not move, is integrated,
    // each sticking step of it flagged (frames 1 to 5 move, 6 to 40 stay).
    {
        Numor_Fixture fx("still window");
        config.k_first = config.k_first_saved = 10;
        for (std::size_t i = 5; i < fx.num.scan.size(); ++i) fx.num.scan[i] = fx.num.scan[4];
        Numor_Work w;
        testing::internal::CaptureStdout();
        const bool taken = Numor_Geometry(fx.num, fx.st, w);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(taken) << out;
        EXPECT_FALSE(Contains(out, "Integration Abandoned")) << out;
        for (int step : {10, 25, 39}) {
            EXPECT_TRUE(Contains(out, Fmt("(/2X,A,I6,A,I3)", "No variation in Omega for Numor ", 4711, " Step", step) +
                                          "\n"))
                << step << out;
        }
        EXPECT_FALSE(Contains(out, Fmt("(/2X,A,I6,A,I3)", "No variation in Omega for Numor ", 4711, " Step", 9)));
        EXPECT_EQ(Flag(w, 16), 1);
    }
    {
        Numor_Fixture fx("stick");
        fx.num.scan[10] = fx.num.scan[9];
        fx.num.coupling = 0.06f;
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Contains(out, "\n  No variation in Omega for Numor   4711 Step 10\n"));
        // the line names the measured factor, the recorded one and the one taken
        EXPECT_TRUE(Contains(out, " Attn: Calc/Obs Coupling Factor Different By More Than 5%: measured 0, recorded 0.06, "
                                  "the recorded 0.06 taken\n"))
            << out;
        EXPECT_EQ(Flag(w, 16), 1);
        EXPECT_FLOAT_EQ(w.coupling, 0.06f);
    }
    // Normal beam: nu from the second angle, chi 0.
    {
        Numor_Fixture fx("nb");
        fx.num.geometry = 2;
        fx.num.angles = {10.0f, 8.0f, 15.0f, 30.0f, 0.0f};
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(w.nb);
        EXPECT_FLOAT_EQ(w.nu, 8.0f);
        EXPECT_FLOAT_EQ(w.chi, 0.0f);
    }
}

TEST(TarvoGeometry, CouplingFactorOfTheNumorsFrames) {
    // The factor is measured from the numor's first frame to the window's
    // last, also where the window starts later: 2theta still over frames 1 to
    // 4 and moving 0.03 a degree of omega from frame 5 measures 0.03 x 35 /
    // 39 from frame 1 (0.03 from the window's first frame). The recorded
    // factor replaces the measured one only beyond 0.05, with the warning.
    struct Row {
        int32_t first_frame;
        float recorded;
        float expect;
        bool warned;
    };
    const float from_1 = 0.03f * (3.5f / 3.9f);
    for (const Row& r : {Row{1, 0.0f, from_1, false}, Row{5, 0.0f, from_1, false}, Row{5, 0.05f, from_1, false},
                         Row{5, 0.08f, 0.08f, true}, Row{5, -0.03f, -0.03f, true}}) {
        Numor_Fixture fx("coupling");
        config.k_first = config.k_first_saved = r.first_frame;
        for (std::size_t i = 0; i < 40; ++i)
            fx.num.gamma[i] = 30.0f + 0.03f * (std::max(fx.num.scan[i], fx.num.scan[4]) - fx.num.scan[4]);
        fx.num.coupling = r.recorded;
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string warning = " Attn: Calc/Obs Coupling Factor Different By More Than 5%: measured 0.026923, "
                                    "recorded " + Fmt_Short(r.recorded) + ", the recorded " + Fmt_Short(r.recorded) +
                                    " taken\n";
        EXPECT_NEAR(w.coupling, r.expect, 2e-6f) << r.first_frame << " " << r.recorded;
        EXPECT_EQ(Contains(out, warning), r.warned) << out;
        EXPECT_EQ(Contains(fx.Text(".ans"), warning), r.warned);
    }
}

TEST(TarvoGeometry, TwinClasses) {
    struct Row {
        float q;
        int32_t cls;
    };
    for (const Row& r : {Row{0.4f, 3}, Row{0.5f, 2}, Row{50.0f, 2}, Row{99.99f, 2}, Row{100.0f, 1}, Row{400.0f, 1}})
        EXPECT_EQ(Twin_Class(r.q), r.cls) << r.q;
}

TEST(TarvoGeometry, Normalisation) {
    struct Row {
        int32_t sca;
        bool zero_monitor;
        float expect_factor_5;  // frame 5 against the middle frame 20
        float expect_scale;
        bool note;
    };
    for (const Row& r : {Row{1, false, 2.0f, 1000.0f / 2.0f, false}, Row{0, false, 0.5f, 1000.0f / 1000.0f, false},
                         Row{0, true, 2.0f, 1000.0f / 2.0f, true}}) {
        Numor_Fixture fx("norm");
        config.scale_to_time = r.sca;
        fx.num.time.assign(40, 2.0f);
        fx.num.time[4] = 1.0f;
        fx.num.monitor.assign(40, 1000.0f);
        fx.num.monitor[4] = 2000.0f;
        if (r.zero_monitor) fx.num.monitor.assign(40, 0.0f);
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(w.factor[4], r.expect_factor_5) << r.sca << r.zero_monitor;
        EXPECT_FLOAT_EQ(w.factor[19], 1.0f);
        EXPECT_FLOAT_EQ(w.scale, r.expect_scale);
        EXPECT_EQ(Contains(fx.Text(".ans"), "Counts Normalised By Time"), r.note);
    }
    // Time normalisation with a frame time of 0: skipped, no NaN.
    Numor_Fixture fx("notime");
    config.scale_to_time = 1;
    fx.num.time[7] = 0.0f;
    Numor_Work w;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Numor_Geometry(fx.num, fx.st, w));
    EXPECT_TRUE(Contains(testing::internal::GetCapturedStdout(), "**** Counting Time Not Positive In Frame 8, Skipped"));
}

// ---------------------------------------------------------------------------
// Profile.

TEST(TarvoProfile, BackgroundIterationAndStrongTest) {
    // A flat profile is weak: no peak frame, B the mean, Ia about 0.
    {
        Numor_Fixture fx("flat");
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.np, 0);
        EXPECT_EQ(w.a, 1);
        EXPECT_EQ(w.b, 40);
        EXPECT_NEAR(w.B, 2.0 * 24 * 32, 1e-6);
        EXPECT_NEAR(w.Ia, 0.0, 1e-6);
        EXPECT_EQ(Flag(w, 1), 0);
        EXPECT_NEAR(w.Bp, 2.0, 1e-9);
        EXPECT_TRUE(Contains(fx.Text(".ans"), " Omega Scan with Step= 0.10 Deg, Npts:   40\n"));
    }
    // A ratio exactly at SIG is weak; a little more is strong.
    for (const double sig_offset : {0.0, -0.01}) {
        Numor_Fixture fx("sig");
        fx.Fill(2.0f, 50.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        config.sigbg_limit = float(w.R + sig_offset);
        w.flags.fill(0);
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));  // counts already normalised (factors 1)
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Flag(w, 1), double(config.sigbg_limit) < w.R ? 1 : 0) << sig_offset;
        if (sig_offset == 0.0) {
            EXPECT_EQ(Flag(w, 1), 0);
        }
    }
}

TEST(TarvoProfile, PeakFramesAndFactor) {
    // Profile of 5 frames: frames 2, 3, 4 peaks (np = 3), nb = 2: the factor
    // (np div nb + 1) is 2, not 2.5; a peak in every frame gives nb = 0 and
    // B = 0 without a division by zero.
    struct Row {
        std::vector<float> per_frame;  // count of every pixel of the frame
        int32_t np, nb;
        double B;
    };
    for (const Row& r : {Row{{1, 9, 9, 9, 1}, 3, 2, 1.0 * 24 * 32}, Row{{5, 5, 5, 5, 5}, 0, 5, 5.0 * 24 * 32}}) {
        Numor_Fixture fx("factor", 5);
        for (int f = 1; f <= 5; ++f)
            for (int j = 1; j <= 32; ++j)
                for (int i = 1; i <= 24; ++i) fx.counts(i, j, f) = r.per_frame[std::size_t(f - 1)];
        Numor_Work w;
        w.W = 5;
        w.R1 = 24;
        w.R2 = 32;
        w.first = 1;
        w.last = 5;
        w.step = 0.1f;
        w.factor.assign(5, 1.0f);
        w.C1 = Fixture_Centre[0];
        w.C2 = Fixture_Centre[1];
        w.CF = 3.0f;
        for (int f = 1; f <= 5; ++f)
            for (int j = 1; j <= 32; ++j)
                for (int i = 1; i <= 24; ++i) {
                    work_counts(i, j, f) = fx.counts(i, j, f);
                    voxel_class(i, j, f) = 0;
                }
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Omega_Profile(fx.num, fx.st, w));  // CF within 5 frames of the ends
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.np, r.np);
        EXPECT_EQ(w.nb_frames, r.nb);
        EXPECT_NEAR(w.B, r.B, 1e-6);
        if (r.np == 3) {
            const double Ia = w.Ia;
            EXPECT_NEAR(w.sa, std::sqrt(3 * 2 * w.B + std::max(Ia, 0.0)), 1e-6);
        }
        EXPECT_EQ(Flag(w, 17), 1);
    }
    // Every frame a peak frame (B starts at the mean, all above it) cannot
    // happen with B >= 0 and S = B; force nb = 0 through a single frame.
    Numor_Fixture fx("nb0", 2);
    Numor_Work w;
    w.W = 1;
    w.R1 = 24;
    w.R2 = 32;
    w.first = w.last = 1;
    w.step = 0.1f;
    w.factor.assign(1, 1.0f);
    for (int j = 1; j <= 32; ++j)
        for (int i = 1; i <= 24; ++i) {
            work_counts(i, j, 1) = (i == 5 && j == 5) ? 1000.0f : 0.0f;
            voxel_class(i, j, 1) = 0;
        }
    testing::internal::CaptureStdout();
    Omega_Profile(fx.num, fx.st, w);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::isfinite(w.sa));
    EXPECT_TRUE(std::isfinite(w.sBp));
}

TEST(TarvoProfile, WeakPeakNearTwoSigmaOfItsFrame) {
    // Twelve frames of 768 voxels, background 1 per voxel; frame 6 counted
    // with the normalisation factor 0.25, frame 9 with 4, so that their
    // Poisson widths are sqrt(B / 4) and sqrt(4 B). Frame 6 stands 2.02 of
    // its widths above the first background (the mean of all frames), frame
    // 9 1.98 of its widths above the background without frame 6: frame 6 is
    // the one peak frame, and B the mean of the other eleven. A test of 3
    // widths, one without the frame's factor (frame 9 a peak, frame 6 not)
    // or one with its inverse gives another set.
    // The two backgrounds, from their definitions by fixed-point iteration:
    //   B1 = (10 x 768 + S9) / 11, S9 = B1 + 1.98 sqrt(4 B1);
    //   B0 = (11 B1 + S6) / 12,    S6 = B0 + 2.02 sqrt(B0 / 4).
    double B1 = 768.0, B0 = 768.0;
    for (int it = 0; it < 200; ++it) B1 = (10.0 * 768.0 + B1 + 1.98 * std::sqrt(4.0 * B1)) / 11.0;
    for (int it = 0; it < 200; ++it) B0 = (11.0 * B1 + B0 + 2.02 * std::sqrt(B0 / 4.0)) / 12.0;
    const double S9 = B1 + 1.98 * std::sqrt(4.0 * B1), S6 = B0 + 2.02 * std::sqrt(B0 / 4.0);
    ASSERT_NEAR((10.0 * 768.0 + S9 + S6) / 12.0, B0, 1e-9);
    Numor_Fixture fx("two_sigma", 12);
    Numor_Work w;
    w.W = 12;
    w.R1 = 24;
    w.R2 = 32;
    w.first = 1;
    w.last = 12;
    w.step = 0.1f;
    w.factor.assign(12, 1.0f);
    w.factor[5] = 0.25f;
    w.factor[8] = 4.0f;
    w.C1 = Fixture_Centre[0];
    w.C2 = Fixture_Centre[1];
    w.CF = 6.0f;
    for (int f = 1; f <= 12; ++f) {
        // the count per voxel before the factor
        const double c = f == 6 ? S6 / 768.0 / 0.25 : f == 9 ? S9 / 768.0 / 4.0 : 1.0;
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 24; ++i) {
                work_counts(i, j, f) = float(c);
                voxel_class(i, j, f) = 0;
            }
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Omega_Profile(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(w.a, 1);
    EXPECT_EQ(w.b, 12);
    EXPECT_EQ(w.np, 1);
    EXPECT_EQ(w.nb_frames, 11);
    EXPECT_NEAR(w.B, B1, 1e-3 * std::sqrt(B1));
    // the trapezoids over frames 1..12 (steps of one frame): every excess
    // counted once, the end frames' halves
    const double Ia = (S6 - B1) + (S9 - B1) + 9 * (768.0 - B1);
    EXPECT_NEAR(w.Ia, Ia, 0.05);
}

TEST(TarvoProfile, GrowingPeakCountIteratesUntilItStaysTheSame) {
    // Frames of a uniform count per pixel (S = 768 x count over the 24 x 32
    // region), background 1. Frame 5 alone is a peak against the first
    // mean; without it frame 6 is one; without both frame 4 (1.125) is one
    // in the three-pass row; then the count stays and B is the background
    // alone. Stopping early leaves B above 768 and fewer peak frames.
    struct Row {
        std::vector<float> per_frame;
        int32_t np, nb;
        double excess;  // sum of S - B over the peak frames, in units of 768
    };
    for (const Row& r : {Row{{1, 1, 1, 1.125f, 100, 2, 1, 1, 1, 1}, 3, 7, 100.125},
                         Row{{1, 1, 1, 1, 100, 2, 1, 1, 1, 1}, 2, 8, 100.0}}) {
        Numor_Fixture fx("growing", 10);
        Numor_Work w;
        w.W = 10;
        w.R1 = 24;
        w.R2 = 32;
        w.first = 1;
        w.last = 10;
        w.step = 0.1f;
        w.factor.assign(10, 1.0f);
        w.C1 = Fixture_Centre[0];
        w.C2 = Fixture_Centre[1];
        w.CF = 5.0f;
        for (int f = 1; f <= 10; ++f)
            for (int j = 1; j <= 32; ++j)
                for (int i = 1; i <= 24; ++i) {
                    work_counts(i, j, f) = r.per_frame[std::size_t(f - 1)];
                    voxel_class(i, j, f) = 0;
                }
        testing::internal::CaptureStdout();
        Omega_Profile(fx.num, fx.st, w);  // ends at the centre test (10 frames)
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(w.a, 1);
        EXPECT_EQ(w.b, 10);
        EXPECT_EQ(w.np, r.np) << r.np;
        EXPECT_EQ(w.nb_frames, r.nb) << r.np;
        EXPECT_NEAR(w.B, 768.0, 1e-3) << r.np;
        EXPECT_NEAR(w.Ia, r.excess * 768.0, 1.0) << r.np;  // scanned angles in 4-byte reals
        // np div nb = 0 in both rows.
        EXPECT_NEAR(w.sa, std::sqrt(r.np * 768.0 + r.excess * 768.0), 1e-2) << r.np;
        EXPECT_EQ(Flag(w, 1), 1);
    }
}

TEST(TarvoProfile, EmptyFrameEndsTheRunAndCentreBoundary) {
    // A frame whose domain holds 15 voxels and no counts is empty and ends the
    // first run of data frames.
    Numor_Fixture fx("empty");
    fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    for (int j = 1; j <= 32; ++j)
        for (int i = 1; i <= 24; ++i) {
            const bool keep = i <= 3 && j <= 5;  // 15 voxels
            voxel_class(i, j, 30) = keep ? 0 : 4;
            if (keep) work_counts(i, j, 30) = 0.0f;
        }
    ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(w.a, 1);
    EXPECT_EQ(w.b, 29);
    // The centre test: C1 exactly at IJK(1) + 2 passes, 0.01 lower fails.
    for (const auto& [c1, ok] : std::vector<std::pair<float, bool>>{{3.0f, true}, {2.99f, false}}) {
        Numor_Fixture g("bound");
        g.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        config.hor_offset = (c1 - Fixture_Centre[0]) * 1.5f;
        Numor_Work v;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(g.num, g.st, v));
        EXPECT_EQ(Omega_Profile(g.num, g.st, v), ok) << v.C1;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Contains(out, "**** The Calculated Centre is too close to the Data Array Boundaries: "), !ok);
    }
}

// ---------------------------------------------------------------------------
// Ellipsoid and integration.

TEST(TarvoEllipsoid, RotatedUniformEllipsoidGivesItsSemiAxes) {
    Numor_Fixture fx("axes");
    const double t = 30.0 * Rad;
    const Tarvo_Mat3 rot{{{float(std::cos(t)), float(std::sin(t)), 0.0f},
                          {float(-std::sin(t)), float(std::cos(t)), 0.0f},
                          {0.0f, 0.0f, 1.0f}}};
    const Vec3f axes{3.0f, 4.5f, 5.5f};
    fx.Fill(1.0f, 100.0f, Fixture_Centre, axes, rot);
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
    ASSERT_EQ(Flag(w, 1), 1);
    ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(w.strong);
    EXPECT_NEAR(w.O1, Fixture_Centre[0], 0.05f);
    EXPECT_NEAR(w.O2, Fixture_Centre[1], 0.05f);
    EXPECT_NEAR(w.OF, Fixture_Centre[2], 0.05f);
    // The standard form has volume ELL: its eigenvalues are 1 / a^2 of axes
    // scaled by (ELL / V)^(1/3); compare the axis ratios with the truth.
    Matrix<float> m(3, 3), v(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i + 1, j + 1) = w.A[std::size_t(i)][std::size_t(j)];
    std::array<float, 3> e{};
    DIAGONALIZE_SYMM(m.view(), 3, Vec_View<float>(e), v.view());
    std::array<double, 3> a{};
    for (int i = 0; i < 3; ++i) a[std::size_t(i)] = 1.0 / std::sqrt(double(e[std::size_t(i)]));
    const double vol = 4.0 / 3.0 * 3.14159265358979323846 * a[0] * a[1] * a[2];
    EXPECT_NEAR(vol, config.weak_volume, 1e-2 * config.weak_volume);
    const double s = a[0] / axes[0];
    EXPECT_NEAR(a[1] / s, axes[1], 0.15);
    EXPECT_NEAR(a[2] / s, axes[2], 0.15);
    // The largest axis lies along the frames; the first along the rotated row.
    EXPECT_NEAR(std::fabs(v(3, 3)), 1.0, 1e-3);
    EXPECT_NEAR(std::fabs(v(1, 1)), std::cos(t), 0.04);
}

TEST(TarvoEllipsoid, RelegationsAndFlatEllipsoid) {
    // Contours of 10 points are modelled, of 9 relegated without a message;
    // a planar contour is non-ellipsoidal (F3).
    struct Row {
        std::vector<std::array<int, 3>> points;  // detector coordinates of the peak voxels
        bool observed, strong;
        int f3, f4;
    };
    std::vector<std::array<int, 3>> ten, nine, plane, tiny;
    for (int k = 0; k < 10; ++k) ten.push_back({11 + k % 2, 15 + (k / 2) % 2, 19 + k % 5});
    nine.assign(ten.begin(), ten.begin() + 9);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) plane.push_back({10 + i, 14 + j, 21});
    for (const Row& r : {Row{nine, false, false, 0, 0}, Row{plane, true, false, 1, 0}, Row{ten, true, true, 0, 0}}) {
        Numor_Fixture fx("relegate");
        config.fill_limit = 0.0f;
        fx.Fill(1.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        for (const auto& p : r.points) fx.counts(p[0], p[1], p[2]) = 500.0f;
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        ASSERT_EQ(Flag(w, 1), 1);
        const bool goes_on = Strong_Ellipsoid(fx.num, fx.st, w);
        testing::internal::GetCapturedStdout();
        const std::string ans = fx.Text(".ans");
        EXPECT_EQ(w.observed, r.observed) << r.points.size();
        EXPECT_EQ(Flag(w, 3), r.f3);
        EXPECT_EQ(Contains(ans, "  The Data Points give a Non-Ellipsoidal Shape,\n  Reflection subsequently treated as Weak."),
                  r.f3 == 1);
        if (!goes_on) {
            // A flat ellipsoid (volume below 1) is written with the approximate values.
            EXPECT_EQ(Flag(w, 4), 1);
            EXPECT_TRUE(Contains(ans, " **** Flat Ellipsoid **** "));
        } else {
            EXPECT_EQ(w.strong, r.strong) << r.points.size();
        }
    }
}

TEST(TarvoIntegration, StrongThenWeakFromTheLibrary) {
    // Noise-free top hats: the strong peak gives its counts exactly and a core
    // fraction of 1 (the standard core holds the whole peak); it enters the
    // library, and a weak peak of the same shape takes that model and gives
    // its counts as well.
    Numor_Fixture fx("integrate");
    Small_Window();
    config.fill_library = 2;
    config.sigbg_limit = 20.0f;
    const int n = fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    Numor_Work w = fx.Process();
    ASSERT_TRUE(w.strong) << fx.Text(".ans");
    EXPECT_EQ(Flag(w, 1), 1);
    EXPECT_EQ(Flag(w, 6), 0);
    const auto col = Lines(fx.Text(".col"));
    ASSERT_EQ(col.size(), 1u);
    // Lorentz factor 0.1 * sin(30) / 0.05 = 1, scale 1000 / 1000.
    EXPECT_NEAR(std::stod(Words(col[0])[4]), 400.0 * n, 0.01) << col[0];
    EXPECT_NEAR(w.core_fraction, 1.0f, 1e-6);
    ASSERT_EQ(fx.st.library.count, 1);
    EXPECT_EQ(fx.st.library.rows(1, 1), 4711.0f);
    EXPECT_EQ(fx.st.library.rows(1, 2), 30.0f);
    EXPECT_EQ(fx.st.sums.w, 1);
    EXPECT_EQ(Lines(fx.Text(".qev")).size(), 1u);
    EXPECT_EQ(Lines(fx.Text(".fly")).size(), 2u);

    fx.num.numor = 4712;
    fx.num.angles[3] = 31.0f;
    fx.Fill(0.5f, 3.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    Numor_Work v = fx.Process();
    EXPECT_FALSE(v.strong);
    const auto col2 = Lines(fx.Text(".col"));
    ASSERT_EQ(col2.size(), 2u);
    const double lorentz = 0.1 * std::sin(31.0 * Rad) / 0.05;
    EXPECT_NEAR(std::stod(Words(col2[1])[4]) / lorentz, 3.0 * n, 0.02 * n);
    EXPECT_TRUE(Contains(fx.Text(".ans"), " Numor Used as Model  4711"));
    EXPECT_EQ(fx.st.library.count, 1);
    EXPECT_EQ(fx.st.sums.w, 1);
    // The weak .fly line carries zeros for the observed centre.
    const auto fly = Lines(fx.Text(".fly"));
    ASSERT_EQ(fly.size(), 4u);
    EXPECT_EQ(fly[2].substr(25, 18), "  0.00  0.00  0.00");
}

TEST(TarvoIntegration, FillOnlyModeAndZeroPeak) {
    // ADD 1: a weak reflection ends without any output.
    {
        Numor_Fixture fx("addone");
        config.fill_library = 1;
        fx.Fill(2.0f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        fx.Process();
        EXPECT_TRUE(fx.Text(".col").empty());
        EXPECT_TRUE(fx.Text(".flg").empty());
    }
    // VOL 1: the peak volume is the core, the core fraction 1.
    {
        Numor_Fixture fx("vol1");
        Small_Window();
        config.strong_factor = 1.0f;
        fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        Numor_Work w = fx.Process();
        ASSERT_TRUE(w.strong);
        EXPECT_FLOAT_EQ(w.core_fraction, 1.0f);
    }
}

TEST(TarvoEllipsoid, QevLinesAndFillingFractionLimit) {
    // Omega scan: g(OF), s(OF), chi, phi; phi scan: g(OF), omega', chi and
    // the interpolated scanned angle last.
    for (const int32_t code : {2, 4}) {
        Numor_Fixture fx("qev");
        Small_Window();
        fx.num.scan_code = code;
        fx.Fill(0.5f, 400.0f, {Fixture_Centre[0], Fixture_Centre[1], Fixture_Centre[2] + 0.25f}, {2.5f, 3.0f, 4.0f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(w.strong);
        const auto v = Words(w.qev);
        ASSERT_EQ(v.size(), 9u) << w.qev;
        EXPECT_EQ(w.qev.size(), 72u);
        EXPECT_EQ(v[0] + v[1] + v[2], "1.002.003.00");
        const int k = int(std::floor(w.OF));
        const double t = w.OF - k;
        const double s = fx.num.scan[std::size_t(k - 1)] * (1 - t) + fx.num.scan[std::size_t(k)] * t;
        EXPECT_EQ(v[5], "30.00");
        EXPECT_EQ(v[7], "20.00");
        if (code == 2) {
            EXPECT_EQ(v[6], Words(Fmt("(F8.2)", s))[0]);
            EXPECT_EQ(v[8], "10.00");
        } else {
            EXPECT_EQ(v[6], "15.00");
            EXPECT_EQ(v[8], Words(Fmt("(F8.2)", s))[0]);
        }
    }
    // A filling fraction equal to FIL is accepted, one just above it is not.
    for (const bool equal : {true, false}) {
        Numor_Fixture fx("fill");
        Small_Window();
        fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        Numor_Work probe;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, probe));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, probe));
        ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, probe));
        testing::internal::GetCapturedStdout();
        config.fill_limit = equal ? float(probe.fill) : std::nextafter(float(probe.fill), 2.0f);
        fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
        testing::internal::GetCapturedStdout();
        if (float(w.fill) == config.fill_limit || !equal) {
            EXPECT_EQ(w.strong, equal) << w.fill << " " << config.fill_limit;
            EXPECT_EQ(Flag(w, 3), equal ? 0 : 1);
        }
    }
}

TEST(TarvoIntegration, CentreDifferenceMaskAndTwins) {
    // An observed centre half a frame from the prediction at a step of 0.1:
    // dW = 0.05 degree, flagged F6 with DIF 0.04, not with 0.06.
    for (const auto& [dif, f6] : std::vector<std::pair<float, int>>{{0.04f, 1}, {0.06f, 0}}) {
        Numor_Fixture fx("dif");
        Small_Window();
        config.centre_limit = dif;
        fx.Fill(0.5f, 400.0f, {Fixture_Centre[0], Fixture_Centre[1], Fixture_Centre[2] + 0.5f}, {2.5f, 3.0f, 4.0f});
        Numor_Work w = fx.Process();
        ASSERT_TRUE(w.strong);
        EXPECT_NEAR(w.OF - w.CF, 0.5f, 1e-4);
        EXPECT_EQ(Flag(w, 6), f6) << dif;
    }
    // A masked pixel inside the peak: F15, and its voxels add nothing.
    {
        Numor_Fixture fx("mask");
        Small_Window();
        pixel_mask(12, 16) = 0;
        Reset_Masked_Pixels();
        const int n = fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        int masked = 0;
        for (int f = 1; f <= 40; ++f)
            if (std::pow((12 - Fixture_Centre[0]) / 2.5, 2) + std::pow((16 - Fixture_Centre[1]) / 3.0, 2) +
                    std::pow((f - Fixture_Centre[2]) / 4.0, 2) < 1.0)
                ++masked;
        Numor_Work w = fx.Process();
        ASSERT_TRUE(w.strong);
        EXPECT_EQ(Flag(w, 15), 1);
        const auto col = Lines(fx.Text(".col"));
        ASSERT_EQ(col.size(), 1u);
        EXPECT_NEAR(std::stod(Words(col[0])[4]), 400.0 * (n - masked), 0.05);
    }
    // Twin classes: a twin 0.05 index units away is "Twinned" (class 2): the
    // reflection goes to .twn and not into the library; 0.002 away it is
    // "Superposed" (class 3): .twn and the library.
    for (const auto& [offset, cls, entries] : std::vector<std::tuple<float, int, int>>{{0.05f, 2, 0}, {0.002f, 3, 1}}) {
        Numor_Fixture fx("twin");
        Small_Window();
        const float s = 1.0f + offset;
        fx.st.have_twin = true;
        config.twin_given = true;
        config.ub_twin = fx.num.ub;
        for (auto& row : config.ub_twin) row[0] *= s;
        fx.st.twin_M = {{{1.0f / s, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        Numor_Work w = fx.Process();
        EXPECT_EQ(w.twin_class, cls) << w.twin_q;
        ASSERT_TRUE(w.strong);
        EXPECT_TRUE(fx.Text(".col").empty());
        EXPECT_EQ(Lines(fx.Text(".twn")).size(), 1u);
        EXPECT_EQ(fx.st.library.count, entries);
    }
}

TEST(TarvoIntegration, UnevenBackgroundUsesTheMeanBackground) {
    // A checkerboard background of 1 and 19: the shell's dispersion is 8.1,
    // F5 is set and the intensities use the one mean background.
    Numor_Fixture fx("uneven");
    Small_Window();
    const int n = fx.Fill(0.0f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    for (int f = 1; f <= 40; ++f)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 24; ++i) fx.counts(i, j, f) += (i + j) % 2 == 0 ? 1.0f : 19.0f;
    Numor_Work w = fx.Process();
    ASSERT_TRUE(w.strong) << fx.Text(".ans");
    EXPECT_EQ(Flag(w, 5), 1);
    const std::string ans = fx.Text(".ans");
    EXPECT_TRUE(Contains(ans, " **Sig(Bg)/Bg= 8.1\n")) << ans;
    const auto col = Lines(fx.Text(".col"));
    ASSERT_EQ(col.size(), 1u);
    // The checkerboard's mean over the peak volume differs from the box
    // rectangle's by at most one pixel's share.
    EXPECT_NEAR(std::stod(Words(col[0])[4]), 400.0 * n, 0.01 * 400.0 * n);
}

TEST(TarvoIntegration, ZeroStrongIntensitySkipsTheNumor) {
    // A strong model over a region whose counts are then all background:
    // the integrated intensity is exactly 0, " Peak = 0.0" is printed and the
    // numor gives no reflection line, library entry or refinement sum; its
    // .qev line, written before the integration, is kept.
    Numor_Fixture fx("zero_peak");
    Small_Window();
    fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
    ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
    ASSERT_TRUE(w.strong);
    for (int f = 1; f <= w.W; ++f)
        for (int j = 1; j <= w.R2; ++j)
            for (int i = 1; i <= w.R1; ++i) work_counts(i, j, f) = 0.5f;
    EXPECT_FALSE(Integrate_Reflection(fx.num, fx.st, w));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Contains(out, " Peak = 0.0\n")) << out;
    EXPECT_TRUE(fx.Text(".col").empty());
    EXPECT_EQ(Lines(fx.Text(".qev")), std::vector<std::string>{std::string(80 - w.qev.size(), ' ') + w.qev});
    EXPECT_TRUE(fx.Text(".fly").empty());
    EXPECT_EQ(fx.st.library.count, 0);
    EXPECT_EQ(fx.st.sums.w, 0);
}

TEST(TarvoIntegration, WeakModelWithNoCoreCounts) {
    // A weak reflection on a flat background with a library model: Ic = 0
    // gives I = 0 and a finite sigma; a model without core fraction writes
    // the approximate values with a note.
    for (const float core : {0.8f, 0.0f}) {
        Numor_Fixture fx("weakzero");
        Small_Window();
        config.fill_library = 0;
        const Tarvo_Mat3 A{{{1 / 9.0f, 0, 0}, {0, 1 / 16.0f, 0}, {0, 0, 1 / 25.0f}}};
        Library_Record r{};
        r[0] = 77;
        r[1] = 30;
        const auto B = Fold_Form(A, 0.1f, 0.0f, 488.0f, 2.0f);
        for (int k = 0; k < 6; ++k) r[std::size_t(4 + k)] = B[std::size_t(k)];
        r[10] = core;
        r[11] = 600;
        r[12] = 0.02f;
        Place_Library_Entry(fx.st.library, r);
        fx.Fill(0.5f, 0.0f, {1, 1, 1}, {0.1f, 0.1f, 0.1f});
        Numor_Work w = fx.Process();
        EXPECT_FALSE(w.strong);
        const auto col = Lines(fx.Text(".col"));
        ASSERT_EQ(col.size(), 1u);
        const auto v = Words(col[0]);
        EXPECT_TRUE(std::isfinite(std::stod(v[5])));
        if (core > 0.0f) {
            EXPECT_NEAR(std::stod(v[4]), 0.0, 0.005);
            EXPECT_GT(std::stod(v[5]), 0.0);
            EXPECT_TRUE(Contains(fx.Text(".ans"), " Numor used as Model    77"));
        } else {
            EXPECT_TRUE(Contains(fx.Text(".ans"), " **** The Library Model has no Core Fraction."));
        }
    }
}

// ---------------------------------------------------------------------------
// Refinement.

TEST(TarvoRefinement, SumsAreTheNormalEquationsAndRecoverTheTruth) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Refinement_Sums s;
    std::array<std::array<double, 12>, 12> G{};
    std::array<double, 12> r{};
    std::array<double, 12> truth{};
    for (double& x : truth) x = 1e-3 * u(rng);
    for (int n = 0; n < 20; ++n) {
        std::array<std::array<double, 3>, 3> D{};
        for (auto& row : D)
            for (double& x : row) x = u(rng);
        const Vec3f hp{float(std::round(4 * u(rng))), float(std::round(4 * u(rng))), float(std::round(4 * u(rng)))};
        // The Jacobian of the three observations: UB element (a, b) acts
        // through column a of D times hp_b; offset k adds to observation k.
        double J[3][12] = {};
        for (int k = 0; k < 3; ++k) {
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) J[k][3 * a + b] = D[std::size_t(k)][std::size_t(a)] * hp[std::size_t(b)];
            J[k][9 + k] = 1.0;
        }
        std::array<double, 3> y{};
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 12; ++p) y[std::size_t(k)] += J[k][p] * truth[std::size_t(p)];
        for (int p = 0; p < 12; ++p) {
            for (int q = 0; q < 12; ++q)
                for (int k = 0; k < 3; ++k) G[std::size_t(p)][std::size_t(q)] += J[k][p] * J[k][q];
            for (int k = 0; k < 3; ++k) r[std::size_t(p)] += J[k][p] * y[std::size_t(k)];
        }
        Accumulate_Refinement(s, y, hp, D);
    }
    for (int p = 0; p < 12; ++p) {
        EXPECT_NEAR(s.r[std::size_t(p)], r[std::size_t(p)], 1e-12);
        for (int q = p; q < 12; ++q) EXPECT_NEAR(s.G[std::size_t(p)][std::size_t(q)], G[std::size_t(p)][std::size_t(q)], 1e-9);
    }
    EXPECT_EQ(s.w, 20);
    std::vector<double> a(144), b(12), x;
    for (int p = 0; p < 12; ++p) {
        b[std::size_t(p)] = s.r[std::size_t(p)];
        for (int q = 0; q < 12; ++q)
            a[std::size_t(p * 12 + q)] = s.G[std::size_t(std::min(p, q))][std::size_t(std::max(p, q))];
    }
    ASSERT_TRUE(Solve_Linear_System(a, b, 12, x));
    for (int p = 0; p < 12; ++p) EXPECT_NEAR(x[std::size_t(p)], truth[std::size_t(p)], 1e-9);
}

TEST(TarvoRefinement, NudgedAndEndOfRunSolutions) {
    // One strong reflection's sums with distinct indices each time.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int i = 0;
    auto add = [&](Refinement_Sums& s) {
        {
            ++i;
            std::array<std::array<double, 3>, 3> D{};
            for (auto& row : D)
                for (double& x : row) x = u(rng);
            Accumulate_Refinement(s, {1e-4, -2e-4, 5e-5}, {float(1 + i % 3), float(i % 5), float(2 - i % 4)}, D);
            s.last_numor = 100 + i;
        }
    };
    config.ub = {{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
    struct Row {
        int32_t ref;
        int strong;
        int blocks;        // solution blocks on .ubm
        bool warning;      // the end-of-run warning
        std::string tail;  // text that must appear
    };
    for (const Row& r : {Row{-1, 12, 0, true, " *****  WARNING: the number of strong reflections is 12, which is less than 12 !\n"},
                         Row{-1, 13, 1, false, "!  All numors have been used for UB-refinement\n"},
                         Row{0, 13, 1, false, "! Numor of Last Strong Peak\n"},
                         Row{20, 40, 2, false, "! Numor of Last Strong Peak\n"}}) {
        Numor_Fixture fx("nudge");
        config.ub = {{{0.25f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.25f}}};
        config.nudge_ub_every = r.ref;
        Refinement_Sums s;
        testing::internal::CaptureStdout();
        // The nudged test runs before each numor; then that numor's sums.
        for (int i = 0; i < r.strong; ++i) {
            Nudged_Refinement(s);
            add(s);
        }
        Nudged_Refinement(s);
        End_Refinement(s);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string ubm = fx.Text(".ubm");
        int blocks = 0;
        for (std::size_t p = ubm.find("! Dist. sample-detector"); p != std::string::npos;
             p = ubm.find("! Dist. sample-detector", p + 1))
            ++blocks;
        EXPECT_EQ(blocks, r.blocks) << r.ref << " " << r.strong << "\n" << ubm << out;
        EXPECT_EQ(Contains(ubm, "WARNING"), r.warning);
        EXPECT_TRUE(Contains(ubm, r.tail)) << ubm;
    }
    // All strong reflections with the same indices: singular, nothing written.
    Numor_Fixture fx("singular");
    config.nudge_ub_every = -1;
    Refinement_Sums s;
    for (int i = 0; i < 14; ++i) Accumulate_Refinement(s, {1e-4, 0, 0}, {1, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    testing::internal::CaptureStdout();
    End_Refinement(s);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind(" => ", 0), 0u);
    EXPECT_TRUE(fx.Text(".ubm").empty());
}

TEST(TarvoIntegration, LargeApproximateIntensityKeepsTheReflectionStrong) {
    // The two-thirds rule is TarvoLegacy's alone: an approximate intensity
    // of 1.6 times the integrated one changes nothing here.
    Numor_Fixture fx("approximate");
    Small_Window();
    config.fill_library = 2;
    config.sigbg_limit = 20.0f;
    const int n = fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    Numor_Work w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
    ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
    ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
    w.Ia = 1.6 * 400.0 * n;
    EXPECT_TRUE(Integrate_Reflection(fx.num, fx.st, w));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(w.strong);
    EXPECT_EQ(Flag(w, 2), 0);
    EXPECT_FALSE(Contains(fx.Text(".ans"), "< 2/3 Approximate Intensity"));
    EXPECT_EQ(fx.st.library.count, 1);
}
