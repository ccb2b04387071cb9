// Crystal families, derivatives of the Cartesian matrix and zone bases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "reflections/vtlo_metrics.h"
#include "tests/reflections/metrics_test_util.h"

using namespace vtlo;
using namespace metrics_test;

namespace {

TEST(GetCrystFamily, TableOfCases) {
    struct Case {
        Vec3 cell, ang;
        const char *family, *symbol, *system;  // empty: fails
    };
    // Axis order matters in these rows. With right angles, 5, 5, 7 is tetragonal and 5, 7, 7
    // orthorhombic, while 5, 7, 5 is an error; likewise angles 80, 80, 100 pass as monoclinic but
    // 80, 100, 80 fail. In the last row 90.000005f is stored as about 90.0000076, because floats
    // near 90 lie 7.6e-6 apart, and that is still within the tolerance.
    const Case cases[] = {
        {{5, 6, 7}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
        {{5, 5, 7}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
        {{5, 7, 5}, {90, 90, 90}, "", "", ""},
        {{5, 7, 7}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
        {{5, 5, 5}, {90, 90, 90}, "Cubic", "c", "Cubic"},
        {{4, 4, 6}, {90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
        {{4, 5, 6}, {90, 90, 120}, "", "", ""},
        {{5, 5, 5}, {80, 80, 80}, "Hexagonal", "h", "Trigonal"},
        {{5, 5, 6}, {80, 80, 80}, "", "", ""},
        {{5, 6, 7}, {90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7}, {80, 100, 80}, "", "", ""},
        {{5, 6, 7}, {80, 80, 100}, "Monoclinic", "m", "Monoclinic"},
        {{5, 6, 7}, {90, 95, 100}, "Triclinic", "a", "Triclinic"},
        {{5, 6, 7}, {80, 90, 90}, "Triclinic", "a", "Triclinic"},
        // equality is absolute and inclusive at 1.0E-5
        {{5, 5.000005f, 7}, {90, 90, 90.000005f}, "Tetragonal", "t", "Tetragonal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cell[0] << " " << c.cell[1] << " " << c.cell[2] << " / " << c.ang[0]
                                          << " " << c.ang[1] << " " << c.ang[2]);
        CELL_TYPE cell;
        cell.cell = c.cell;
        cell.ang = c.ang;
        // The seeds make a failing row prove that the call overwrites all three strings, instead
        // of leaving the caller's old values in place.
        std::string f = "old", s = "old", y = "old";
        // The error record outlives a call, so without this reset a failing row would spoil the
        // clean check of the next one.
        Clear_Error();
        GET_CRYST_FAMILY(cell, f, s, y);
        EXPECT_EQ(f, c.family);
        EXPECT_EQ(s, c.symbol);
        EXPECT_EQ(y, c.system);
        if (*c.family)
            expect_clean();
        else
            expect_error(1, "GET_CRYST_FAMILY@METRICS: Error obtaining the Crystal Family!");
    }
    Clear_Error();
}

// The Cartesian matrix as a function of the six parameters, in double, for
// the finite differences (angles in radians).
M3 Orth(const double (&p)[6], bool ab) {
    // The columns of the result are the cell axes a, b and c in Cartesian components, so an
    // element at [i][j] is component i of axis j.
    const double a = p[0], b = p[1], c = p[2];
    const double ca = cos(p[3]), cb = cos(p[4]), cg = cos(p[5]), sa = sin(p[3]), sb = sin(p[4]), sg = sin(p[5]);
    M3 m{};
    if (ab) {
        // The y component of c per unit length follows from b.c = b c cos(alpha): cos(beta)
        // cos(gamma) + bb sin(gamma) must equal cos(alpha). The z component is then what is left
        // of the length of c.
        const double bb = (ca - cb * cg) / sg;
        m = {{{a, b * cg, c * cb}, {0, b * sg, c * bb}, {0, 0, c * std::sqrt(sb * sb - bb * bb)}}};
    } else {
        // Same argument with c along z: g is the y component of a per unit length, fixed by the
        // angle gamma between a and b. For 5, 6, 7 / 80, 95, 100 it is (-0.173648 + 0.015134) /
        // 0.984808 = -0.160959, and times a = 5 this gives -0.8048 at [1][0].
        const double g = (cg - ca * cb) / sa;
        m = {{{a * std::sqrt(sb * sb - g * g), 0, 0}, {a * g, b * sa, 0}, {a * cb, b * ca, c}}};
    }
    return m;
}

TEST(GetDerivOrthCell, CentralDifferences) {
    for (const auto& c : Cell_Table()) {
        // These are the two frames that GET_DERIV_ORTH_CELL accepts; BC and BA are refused, as
        // FrameCodes below checks.
        for (const char* frame : {"CA", "AB"}) {
            SCOPED_TRACE(std::string(c.name) + " " + frame);
            const bool ab = std::string(frame) == "AB";
            CELL_TYPE cell;
            cell.cell = c.cell;
            cell.ang = c.ang;
            // the matrix differentiated is the one of the cell record
            const CELL_G_TYPE g = make_cell(c.cell, c.ang, frame);
            // The call under test takes degrees in the cell but returns angle derivatives per
            // radian, so the reference point is converted here and the step h is in radians for
            // parameters 4 to 6.
            const double p0[6] = {c.cell[0], c.cell[1], c.cell[2], c.ang[0] * M_PI / 180, c.ang[1] * M_PI / 180,
                                  c.ang[2] * M_PI / 180};
            // Ties the reference function to the library matrix first. If the two used different
            // axes, the comparison of derivatives below would say nothing about the matrix in the
            // cell record.
            EXPECT_TRUE(mat_near(g.Cr_Orth_cel, Orth(p0, ab), 1e-6));
            Clear_Error();
            const Deriv_Orth_Type d = GET_DERIV_ORTH_CELL(cell, frame);
            expect_clean();
            for (int k = 0; k < 6; ++k) {
                SCOPED_TRACE(k + 1);
                // The truncation error of a central difference shrinks with h squared while
                // rounding grows as 1/h. In double, 1e-6 leaves rounding near 1e-10 times the cell
                // edge, well below the tolerance used here.
                const double h = 1e-6;
                double pp[6], pm[6];
                for (int j = 0; j < 6; ++j) pp[j] = pm[j] = p0[j];
                pp[k] += h;
                pm[k] -= h;
                const M3 mp = Orth(pp, ab), mm = Orth(pm, ab);
                M3 fd{};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) fd[i][j] = (mp[i][j] - mm[i][j]) / (2 * h);
                // Derivatives by an angle are proportional to a cell edge, so the tolerance grows
                // with the longest one: for edges 5, 6, 7 it is 1.4e-5.
                const double scale = std::max({double(c.cell[0]), double(c.cell[1]), double(c.cell[2])});
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) EXPECT_NEAR(d[k][i][j], fd[i][j], 2e-6 * scale) << i + 1 << "," << j + 1;
            }
        }
    }
}

TEST(GetDerivOrthCell, UnitCubeAndFrameCodes) {
    CELL_TYPE cell;
    cell.cell = {1, 1, 1};
    cell.ang = {90, 90, 90};
    Clear_Error();
    const Deriv_Orth_Type d = GET_DERIV_ORTH_CELL(cell, "ca");
    expect_clean();
    // (i, j, k) -> value; every other element zero
    auto want = [](int i, int j, int k) -> float {
        // At 90 degrees the Cartesian matrix is diagonal, so an edge changes just its own diagonal
        // element. The angle terms come from b cos(alpha), a cos(beta) and a (cos(gamma) -
        // cos(alpha) cos(beta)) / sin(alpha), whose slopes per radian at 90 degrees are all -1.
        if (i == j && j == k && k <= 3) return 1.0f;
        if (i == 3 && j == 2 && k == 4) return -1.0f;
        if (i == 3 && j == 1 && k == 5) return -1.0f;
        if (i == 2 && j == 1 && k == 6) return -1.0f;
        return 0.0f;
    };
    for (int k = 1; k <= 6; ++k)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(d[k - 1][i - 1][j - 1], want(i, j, k), 1e-7) << i << j << k;
    EXPECT_EQ(GET_DERIV_ORTH_CELL(cell), d);

    struct Case {
        const char* code;
        const char* msg;  // nullptr: accepted
    };
    // The two messages keep apart a frame that the cell record knows but that has no derivatives
    // here, and a code that names no frame. A lone b counts as the first kind, since a single
    // letter chooses the frame, and ABC passes because its first two letters decide.
    const Case cases[] = {
        {"BC", "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!"},
        {"BA", "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!"},
        {"b", "GET_DERIV_ORTH_CELL@METRICS: CarType not supported!"},
        {"XYZ", "GET_DERIV_ORTH_CELL@METRICS: Invalid CarType!"},
        {" A", "GET_DERIV_ORTH_CELL@METRICS: Invalid CarType!"},
        {"ABC", nullptr},
        {"a", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Clear_Error();
        const Deriv_Orth_Type r = GET_DERIV_ORTH_CELL(cell, c.code);
        if (c.msg) {
            expect_error(1, c.msg);
            EXPECT_EQ(r, Deriv_Orth_Type{});
        } else {
            expect_clean();
            // This shows just that something was filled in; the values themselves are checked in
            // CentralDifferences.
            EXPECT_NE(r, Deriv_Orth_Type{});
        }
    }
    Clear_Error();
}

// ---------------------------------------------------------------------------
// Zone bases

double Norm(const Mat3& m, const Vec3I& h) {
    // The result is the squared length of h under metric m, so callers compare it with squared
    // limits. With the direct metric of a cubic cell of edge 4, (1, 1, 0) gives 32.
    double n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) n += double(h[i]) * m[i][j] * h[j];
    return n;
}

bool Collinear(const Vec3I& a, const Vec3I& b) {
    // Integer cross product, so the test is exact. Opposite vectors count as collinear, and so
    // does a null vector with any other.
    return a[1] * b[2] - a[2] * b[1] == 0 && a[2] * b[0] - a[0] * b[2] == 0 && a[0] * b[1] - a[1] * b[0] == 0;
}

TEST(GetBasisFromUvw, PartCases) {
    const CELL_G_TYPE cubic = make_cell({4, 4, 4}, {90, 90, 90});
    struct Case {
        Vec3I uvw, b1, b2;
    };
    // The reciprocal metric of this cell is 1/16 on the diagonal, so (0, 0, 1) has length 0.25 and
    // precedes (-1, 1, 0) with 0.354. Exact indices are expected, which also pins the choice among
    // equally long vectors and their signs.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 1, 0}, {0, 0, 1}, {-1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.uvw[0] << c.uvw[1] << c.uvw[2]);
        Clear_Error();
        const ZONE_BASIS_TYPE z = GET_BASIS_FROM_UVW(1.0f, c.uvw, cubic);
        expect_clean();
        EXPECT_EQ(z.layer, 0);
        EXPECT_EQ(z.uvw, c.uvw);
        EXPECT_EQ(z.basis1, c.b1);
        EXPECT_EQ(z.basis2, c.b2);
    }
    // Direct vectors no longer than the limit.
    Clear_Error();
    ZONE_BASIS_TYPE z = GET_BASIS_FROM_UVW(10.0f, {0, 0, 1}, cubic, true);
    expect_clean();
    EXPECT_EQ(z.basis1, (Vec3I{1, 0, 0}));
    EXPECT_EQ(z.basis2, (Vec3I{0, 1, 0}));

    // Nothing in the sphere, a null direction, limits that are no number:
    // the error and the placeholders.
    struct Bad {
        float limit;
        Vec3I uvw;
        bool direct;
    };
    // In reciprocal mode the limit is a smallest spacing: 100 allows lengths up to 0.01, below the
    // shortest 0.25. In direct mode it is a largest length, and 1 is below the edge 4. The limit
    // -1 must fail although its square equals that of the accepted limit 1.
    const Bad bad[] = {{100.0f, {0, 0, 1}, false}, {1.0f, {0, 0, 0}, false}, {1.0f, {0, 0, 1}, true},
                       {std::nanf(""), {0, 0, 1}, false}, {-1.0f, {0, 0, 1}, false}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.limit);
        Clear_Error();
        z = GET_BASIS_FROM_UVW(b.limit, b.uvw, cubic, b.direct);
        expect_error(1, "GET_BASIS_FROM_UVW@METRICS: Problems in this procedure!");
        EXPECT_EQ(z.basis1, (Vec3I{71, 121, 113}));
        EXPECT_EQ(z.basis2, (Vec3I{117, 91, -111}));
        EXPECT_EQ(z.uvw, b.uvw);
    }
    // A zero limit accepts every length.
    Clear_Error();
    z = GET_BASIS_FROM_UVW(0.0f, {0, 0, 1}, cubic);
    expect_clean();
    EXPECT_EQ(z.basis1, (Vec3I{1, 0, 0}));
    Clear_Error();
}

// Brute force over a box twice as large: basis1 is a shortest vector of the
// zone, basis2 a shortest one not collinear with it. (The search caps its
// indices at three times the largest component of the direction; for the
// nearly flat cell the shortest vectors of some zones lie beyond that cap,
// so that cell is left out here.)
TEST(GetBasisFromUvw, ShortestVectorsOfTheZone) {
    const Vec3I dirs[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, -1, 2}, {2, 1, -1}, {1, 1, 1}, {0, 3, -2}, {-1, 2, 3}};
    for (const auto& c : Cell_Table()) {
        if (std::string(c.name) == "flat_triclinic") continue;
        const CELL_G_TYPE g = make_cell(c.cell, c.ang);
        for (bool direct : {false, true}) {
            const float lmax = std::max({c.cell[0], c.cell[1], c.cell[2]});
            const float limit = direct ? 4.0f * lmax : 0.3f;
            const Mat3& m = direct ? g.GD : g.GR;
            // Squared bound on the vector length. The reciprocal limit 0.3 admits lengths up to 1
            // / 0.3 = 3.33, so the bound is 11.1.
            const double big = direct ? double(limit) * limit : 1.0 / (double(limit) * limit);
            for (const auto& u : dirs) {
                SCOPED_TRACE(::testing::Message() << c.name << (direct ? " direct " : " reciprocal ") << u[0] << ","
                                                  << u[1] << "," << u[2]);
                Clear_Error();
                const ZONE_BASIS_TYPE z = GET_BASIS_FROM_UVW(limit, u, g, direct);
                expect_clean();
                const Vec3I b1 = z.basis1, b2 = z.basis2;
                EXPECT_EQ(u[0] * b1[0] + u[1] * b1[1] + u[2] * b1[2], 0);
                EXPECT_EQ(u[0] * b2[0] + u[1] * b2[1] + u[2] * b2[2], 0);
                EXPECT_FALSE(Collinear(b1, b2));
                int box = 0;
                for (int i = 0; i < 3; ++i)
                    box = std::max(box, int(std::lround(1 + (direct ? limit / c.cell[i] : c.cell[i] / limit))));
                // For direction (0, 0, 1) the cap is 3, so the box runs from -6 to 6 when the
                // sphere needs at least 3; for (0, 3, -2) it can reach 18.
                box = 2 * std::min(box, 3 * std::max({std::abs(u[0]), std::abs(u[1]), std::abs(u[2])}));
                double n1 = 1e30;
                for (int h = -box; h <= box; ++h)
                    for (int k = -box; k <= box; ++k)
                        for (int l = -box; l <= box; ++l) {
                            const Vec3I v{h, k, l};
                            const double n = Norm(m, v);
                            // The lower bound drops the null vector, which would otherwise satisfy
                            // the zone condition with length zero. If nothing qualifies, n1 stays
                            // at 1e30 and the final comparison fails.
                            if (u[0] * h + u[1] * k + u[2] * l == 0 && n > 1e-20 && n <= big) n1 = std::min(n1, n);
                        }
                // A second pass, because the vectors it excludes depend on the basis1 that the
                // call returned, not on whichever equally short vector the first pass met.
                double n2 = 1e30;
                for (int h = -box; h <= box; ++h)
                    for (int k = -box; k <= box; ++k)
                        for (int l = -box; l <= box; ++l) {
                            const Vec3I v{h, k, l};
                            const double n = Norm(m, v);
                            if (u[0] * h + u[1] * k + u[2] * l == 0 && n > 1e-20 && n <= big && !Collinear(v, b1))
                                n2 = std::min(n2, n);
                        }
                // Lengths are compared instead of indices, since symmetric cells have several
                // shortest vectors and any of them is a valid answer.
                EXPECT_NEAR(Norm(m, b1), n1, 1e-5 * n1);
                EXPECT_NEAR(Norm(m, b2), n2, 1e-5 * n2);
            }
        }
    }
    Clear_Error();
}

}  // namespace
