// TarvoLegacy's own rules of the per-numor work, on small in-memory numors:
// the two-thirds rule of the strong integration, and the singular matrix
// that skips a numor with a line on .ans and no library message.
#include <gtest/gtest.h>

#include <sstream>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_integrate.h"
#include "tests/tarvo/tarvo_integrate_fixture.h"

using namespace vtlo;
using tarvo_test::Lines;
using tarvo_test::Fixture_Centre;
using tarvo_test::Numor_Fixture;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Flag(const Numor_Work& w, int k) { return w.flags[std::size_t(Flag_At_Position(k) - 1)]; }

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

void Small_Window() {
    config.i_first = 4;
    config.i_last = 19;
    config.j_first = 8;
    config.j_last = 23;
    config.weak_volume = 200.0f;
}

}  // namespace

TEST(TarvoLegacyIntegration, TwoThirdsRuleSendsTheReflectionDownTheWeakPath) {
    ASSERT_TRUE(Tarvo_Legacy_Build());
    struct Row {
        double factor;   // approximate intensity / integrated intensity
        bool relegated;  // the two .ans lines, F2 and the weak path
    };
    for (const Row r : {Row{1.6, true}, Row{1.4, false}, Row{-1.6, true}}) {
        SCOPED_TRACE(r.factor);
        Numor_Fixture fx("two_thirds");
        Small_Window();
        config.fill_library = 2;
        config.sigbg_limit = 20.0f;
        // A first strong numor gives the library its model.
        const int n = fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
        ASSERT_TRUE(fx.Process().strong);
        ASSERT_EQ(fx.st.library.count, 1);
        const std::size_t ans_before = Lines(fx.Text(".ans")).size();

        // The same peak again, its approximate intensity set to the factor
        // times the integrated one (400 n, noise-free).
        fx.num.numor = 4712;
        fx.num.angles[3] = 31.0f;
        Numor_Work w;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Numor_Geometry(fx.num, fx.st, w));
        ASSERT_TRUE(Omega_Profile(fx.num, fx.st, w));
        ASSERT_TRUE(Strong_Ellipsoid(fx.num, fx.st, w));
        ASSERT_TRUE(w.strong);
        w.Ia = r.factor * 400.0 * n;
        Integrate_Reflection(fx.num, fx.st, w);
        testing::internal::GetCapturedStdout();

        const auto ans = Lines(fx.Text(".ans"));
        const std::vector<std::string> added(ans.begin() + std::ptrdiff_t(ans_before), ans.end());
        std::string text;
        for (const auto& l : added) text += l + "\n";
        const std::string first = "  Ellipsoid-Integrated Intensity =" + Fmt_I(400 * n, 7);
        EXPECT_EQ(Contains(text, first), r.relegated) << text;
        EXPECT_EQ(Contains(text, ") < 2/3 Approximate Intensity\n  Reflection Subsequently Treated As Weak.\n"),
                  r.relegated)
            << text;
        EXPECT_EQ(Flag(w, 2), r.relegated ? 1 : 0);
        EXPECT_EQ(w.strong, !r.relegated);
        // The weak path takes the library's model and integrates the core:
        // the whole peak again, as a weak reflection of the run.
        EXPECT_EQ(Contains(text, " Numor Used as Model  4711"), r.relegated) << text;
        EXPECT_EQ(Contains("\n" + text, "\n Integrated Intensity "), !r.relegated) << text;
        const auto col = Lines(fx.Text(".col"));
        ASSERT_EQ(col.size(), 2u);
        const double lorentz = 0.1 * std::sin(31.0 * 3.14159265358979323846 / 180.0) / 0.05;
        EXPECT_NEAR(std::stod(Words(col[1])[4]) / lorentz, 400.0 * n, 0.02 * 400.0 * n) << col[1];
        // Only a strong reflection enters the library and the refinement,
        // but each gives its .qev line, its observed position: the
        // relegated one as well.
        EXPECT_EQ(fx.st.library.count, r.relegated ? 1 : 2);
        EXPECT_EQ(fx.st.sums.w, r.relegated ? 1 : 2);
        const auto qev = Lines(fx.Text(".qev"));
        ASSERT_EQ(qev.size(), 2u);
        ASSERT_FALSE(w.qev.empty());
        EXPECT_EQ(qev[1], std::string(80 - w.qev.size(), ' ') + w.qev);
    }
}

TEST(TarvoLegacyIntegration, SingularProcessingUbSkipsTheNumorOnAns) {
    Numor_Fixture fx("singular");
    config.ub_given = true;
    config.ub = {{{0.25f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.25f}}};
    fx.Fill(0.5f, 400.0f, Fixture_Centre, {2.5f, 3.0f, 4.0f});
    fx.Process();
    EXPECT_EQ(fx.out, "");
    EXPECT_TRUE(Contains(fx.Text(".ans"), " Singular matrix: numor 004711 skipped\n")) << fx.Text(".ans");
    EXPECT_TRUE(fx.Text(".col").empty());
}
