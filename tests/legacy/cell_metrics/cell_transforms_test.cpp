// Older cell metrics: cells from metric tensors and changes of axes,
// primitive cells, the basis-change search and the Niggli reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

using namespace vtlo_legacy;

namespace {

std::string Message() { return std::string(Cell_Error_Message.Trimmed()); }

LEGACY_CELL_TYPE Set_Up(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, std::optional<std::string_view> code = std::nullopt,
                        std::optional<Legacy_Cell_Vec3> sc = std::nullopt,
                        std::optional<Legacy_Cell_Vec3> sa = std::nullopt) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell(c, a, r, code, sc, sa);
    return r;
}

using Rows = std::array<std::array<float, 3>, 3>;
Legacy_Cell_Mat3 M(const Rows& r) { return Legacy_Cell_Mat3::Rows(r); }
const Legacy_Cell_Mat3 Identity = M({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

void Expect_Params(const LEGACY_CELL_TYPE& r, Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, float tl = 2e-4f,
                   float ta = 2e-3f) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(r.cell[k], c[k], tl) << "length " << k;
        EXPECT_NEAR(r.ang[k], a[k], ta) << "angle " << k;
    }
}

void Expect_Record_Equal(const LEGACY_CELL_TYPE& x, const LEGACY_CELL_TYPE& y) {
    EXPECT_EQ(x.cell, y.cell);
    EXPECT_EQ(x.ang, y.ang);
    EXPECT_EQ(x.aux, y.aux);
    EXPECT_EQ(x.scell, y.scell);
    EXPECT_EQ(x.sang, y.sang);
    EXPECT_EQ(x.rcell, y.rcell);
    EXPECT_EQ(x.rang, y.rang);
    EXPECT_EQ(x.GD, y.GD);
    EXPECT_EQ(x.GR, y.GR);
    EXPECT_EQ(x.Cr_Orth_cel, y.Cr_Orth_cel);
    EXPECT_EQ(x.Orth_Cr_cel, y.Orth_Cr_cel);
    EXPECT_EQ(x.BL_M, y.BL_M);
    EXPECT_EQ(x.BL_Minv, y.BL_Minv);
    EXPECT_EQ(x.vol, y.vol);
    EXPECT_EQ(x.svol, y.svol);
    EXPECT_EQ(x.rvol, y.rvol);
    EXPECT_EQ(x.CarType.Str(), y.CarType.Str());
}

const std::vector<std::pair<Legacy_Cell_Vec3, Legacy_Cell_Vec3>> Cells = {
    {{10, 10, 10}, {90, 90, 90}}, {{4, 4, 6}, {90, 90, 90}},  {{3, 3, 5}, {90, 90, 120}},
    {{5, 5, 5}, {70, 70, 70}},    {{5, 6, 7}, {90, 100, 90}}, {{5, 6, 7}, {80, 95, 100}},
    {{4, 5, 6}, {60, 70, 129}},
};

}  // namespace

TEST(CellFromMetric, SetUpCellsComeBack) {
    for (const auto& [c, a] : Cells) {
        const LEGACY_CELL_TYPE r = Set_Up(c, a);
        Legacy_Cell_Params p{};
        float vol = -1;
        Legacy_Cell_From_Metric(r.GD, p, &vol);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(p[k], c[k], 1e-5f * c[k]);
            EXPECT_NEAR(p[3 + k], a[k], 2e-3f);
        }
        EXPECT_NEAR(vol, r.vol, 1e-5f * r.vol);
    }
}

TEST(CellFromMetric, OutOfRangeCosinesAndSingularTensor) {
    // G(1,2) beyond +-ab gives 0 and 180; a singular tensor a zero volume.
    for (const auto& [g12, want] : std::vector<std::pair<float, float>>{{20.5f, 0.0f}, {-20.5f, 180.0f}}) {
        const Legacy_Cell_Mat3 g = M({{{16, g12, 0}, {g12, 25, 0}, {0, 0, 36}}});
        Legacy_Cell_Params p{};
        Legacy_Cell_From_Metric(g, p);
        EXPECT_EQ(p[5], want);
        EXPECT_EQ(p[3], 90.0f);
    }
    Legacy_Cell_Params p{};
    float vol = -1;
    Legacy_Cell_From_Metric(M({{{16, 20, 0}, {20, 25, 0}, {0, 0, 36}}}), p, &vol);
    EXPECT_EQ(vol, 0.0f);
    // Nothing is checked: a negative diagonal element gives NaN.
    Legacy_Cell_From_Metric(M({{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), p, &vol);
    EXPECT_TRUE(std::isnan(p[0]));
}

TEST(ChangeSettingCell, CodesAndPinnedCells) {
    const LEGACY_CELL_TYPE tri = Set_Up({5, 6, 7}, {80, 95, 100}, "BA", Legacy_Cell_Vec3{0.01f, 0.02f, 0.03f},
                                        Legacy_Cell_Vec3{0.1f, 0.2f, 0.3f});
    for (const std::optional<std::string_view> code : {std::optional<std::string_view>{}, std::optional<std::string_view>{"IT"}}) {
        LEGACY_CELL_TYPE n;
        Legacy_Change_Setting_Cell(tri, Identity, n, code);
        EXPECT_FALSE(Cell_Error);
        Expect_Params(n, {5, 6, 7}, {80, 95, 100});
        EXPECT_EQ(n.CarType.Str(), "CA");
        EXPECT_EQ(n.scell, (Legacy_Cell_Vec3{0, 0, 0}));
        EXPECT_EQ(n.svol, 0.0f);
    }
    const LEGACY_CELL_TYPE cub = Set_Up({4, 4, 4}, {90, 90, 90});
    LEGACY_CELL_TYPE f;
    Legacy_Change_Setting_Cell(cub, M({{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}}), f);
    Expect_Params(f, {2.828427f, 2.828427f, 2.828427f}, {60, 60, 60});

    // "IT" reads columns as the new axes, "It" and "iT" are no code.
    const Legacy_Cell_Mat3 t = M({{{1, 1, 0}, {0, 1, 0}, {1, 0, 1}}});
    Legacy_Cell_Mat3 tt;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) tt(i, j) = t(j, i);
    LEGACY_CELL_TYPE x, y, z, w;
    Legacy_Change_Setting_Cell(tri, t, x, "IT");
    Legacy_Change_Setting_Cell(tri, tt, y);
    Legacy_Change_Setting_Cell(tri, t, z, "It");
    Legacy_Change_Setting_Cell(tri, t, w);
    EXPECT_EQ(x.cell, y.cell);
    EXPECT_EQ(x.ang, y.ang);
    EXPECT_EQ(z.cell, w.cell);
    EXPECT_EQ(z.ang, w.ang);
    EXPECT_NE(x.cell, w.cell);

    // The record may be its own output.
    LEGACY_CELL_TYPE self = cub;
    Legacy_Change_Setting_Cell(self, M({{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}}), self);
    Expect_Params(self, {2.828427f, 2.828427f, 2.828427f}, {60, 60, 60});

    // A singular matrix gives a cell the set-up refuses.
    LEGACY_CELL_TYPE bad;
    Legacy_Change_Setting_Cell(cub, M({{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}), bad);
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Message(), " Bad cell parameters");
    EXPECT_EQ(Cell_Error_Message.Str().substr(0, 21), " Bad cell parameters ");
}

TEST(PrimitiveCell, CentringsAndVolumeRatios) {
    struct Case {
        const char* letter;
        Legacy_Cell_Vec3 c, a;
        float ratio;
    };
    const Case cases[] = {
        {"A", {5, 6, 7}, {90, 90, 90}, 0.5f},  {"b", {5, 6, 7}, {90, 90, 90}, 0.5f},
        {" c", {5, 6, 7}, {90, 90, 90}, 0.5f}, {"Cx", {5, 6, 7}, {90, 100, 90}, 0.5f},
        {"F", {5, 6, 7}, {90, 90, 90}, 0.25f}, {"i", {5, 6, 7}, {90, 90, 90}, 0.5f},
        {"R", {5, 5, 13}, {90, 90, 120}, 1.0f / 3.0f},
    };
    for (const Case& k : cases) {
        const LEGACY_CELL_TYPE in = Set_Up(k.c, k.a, "BC", Legacy_Cell_Vec3{0.01f, 0.01f, 0.01f},
                                           Legacy_Cell_Vec3{0.1f, 0.1f, 0.1f});
        LEGACY_CELL_TYPE p;
        Legacy_Cell_Mat3 m;
        Legacy_Get_Primitive_Cell(k.letter, in, p, m);
        EXPECT_FALSE(Cell_Error) << k.letter;
        EXPECT_NEAR(p.vol / in.vol, k.ratio, 2e-6f) << k.letter;
        EXPECT_EQ(p.CarType.Str(), "CA");
        EXPECT_EQ(p.scell, (Legacy_Cell_Vec3{0, 0, 0}));
        EXPECT_EQ(p.sang, (Legacy_Cell_Vec3{0, 0, 0}));
        EXPECT_EQ(p.svol, 0.0f);
    }
    struct Pinned {
        const char* letter;
        Legacy_Cell_Vec3 c, a, pc, pa;
    };
    const Pinned pinned[] = {
        {"F", {4, 4, 4}, {90, 90, 90}, {2.8284271f, 2.8284271f, 2.8284271f}, {60, 60, 60}},
        {"I", {4, 4, 4}, {90, 90, 90}, {4, 4, 3.4641016f}, {54.73561f, 54.73561f, 90}},
        {"r", {5, 5, 13}, {90, 90, 120}, {5.2068331f, 5.2068331f, 5.2068331f}, {57.38887f, 57.38887f, 57.38887f}},
    };
    for (const Pinned& k : pinned) {
        LEGACY_CELL_TYPE p;
        Legacy_Cell_Mat3 m;
        Legacy_Get_Primitive_Cell(k.letter, Set_Up(k.c, k.a), p, m);
        Expect_Params(p, k.pc, k.pa, 2e-6f * 6, 2e-3f);
    }
    // Other letters: a copy of the whole record and the identity, the error
    // state untouched.
    const LEGACY_CELL_TYPE in = Set_Up({5, 6, 7}, {80, 95, 100}, "AC", Legacy_Cell_Vec3{0.01f, 0.02f, 0.03f},
                                       Legacy_Cell_Vec3{0.1f, 0.2f, 0.3f});
    for (const char* l : {"P", "p", "X", " ", ""}) {
        Cell_Error = true;
        LEGACY_CELL_TYPE p;
        Legacy_Cell_Mat3 m = M({{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}});
        Legacy_Get_Primitive_Cell(l, in, p, m);
        EXPECT_TRUE(Cell_Error);
        Expect_Record_Equal(p, in);
        EXPECT_EQ(m, Identity) << '"' << l << '"';
    }
    Legacy_Init_Err_Cell();
}

TEST(TransfMatrix, FirstMatchesAndMisses) {
    const LEGACY_CELL_TYPE cub = Set_Up({4, 4, 4}, {90, 90, 90});
    Legacy_Cell_Mat3 m;
    bool found = false;
    Legacy_Get_Transf_Matrix(cub, cub, m, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, M({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));

    Legacy_Get_Transf_Matrix(Set_Up({4, 5, 6}, {90, 90, 90}), Set_Up({5, 4, 6}, {90, 90, 90}), m, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(m, M({{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}}));

    // A doubled volume is never reached; the matrix is the last candidate of
    // determinant +1 in the order (M(3,3) innermost, all from -2 up).
    Legacy_Get_Transf_Matrix(Set_Up({4, 5, 6}, {90, 90, 90}), Set_Up({8, 5, 6}, {90, 90, 90}), m, found);
    EXPECT_FALSE(found);
    EXPECT_EQ(m, M({{{2, 2, 1}, {2, 1, 2}, {1, 2, -1}}}));
    for (const float tol : {0.0f, -1.0f}) {
        Legacy_Get_Transf_Matrix(cub, cub, m, found, tol);
        EXPECT_FALSE(found);
    }
}

TEST(TransfMatrix, RandomUnimodularMatricesAreUndone) {
    // A cell transformed by an integer matrix of determinant +1 with elements
    // in -2..2 is matched again; the result maps the metric on the target.
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % 5) - 2;
    };
    int done = 0;
    for (int trial = 0; done < 6 && trial < 5000; ++trial) {
        vtlo::Col_Mat3<int32_t> mi;
        for (auto& e : mi.e) e = next();
        const int32_t d = mi(1, 1) * (mi(2, 2) * mi(3, 3) - mi(2, 3) * mi(3, 2)) -
                          mi(1, 2) * (mi(2, 1) * mi(3, 3) - mi(2, 3) * mi(3, 1)) +
                          mi(1, 3) * (mi(2, 1) * mi(3, 2) - mi(2, 2) * mi(3, 1));
        if (d != 1) continue;
        const auto& [c, a] = Cells[static_cast<std::size_t>(done) % Cells.size()];
        const LEGACY_CELL_TYPE first = Set_Up(c, a);
        Legacy_Cell_Mat3 t;
        for (int k = 0; k < 9; ++k) t.e[static_cast<std::size_t>(k)] = static_cast<float>(mi.e[static_cast<std::size_t>(k)]);
        LEGACY_CELL_TYPE second;
        Legacy_Change_Setting_Cell(first, t, second);
        if (Cell_Error) continue;
        Legacy_Cell_Mat3 m;
        bool found = false;
        Legacy_Get_Transf_Matrix(first, second, m, found);
        ASSERT_TRUE(found);
        LEGACY_CELL_TYPE back;
        Legacy_Change_Setting_Cell(first, m, back);
        float sum = 0;
        for (int k = 0; k < 3; ++k) sum += std::abs(back.cell[k] - second.cell[k]) + std::abs(back.ang[k] - second.ang[k]);
        EXPECT_LT(sum, 0.3f);
        const float dm = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                         m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                         m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
        EXPECT_EQ(dm, 1.0f);
        ++done;
    }
    EXPECT_EQ(done, 6);
}

namespace {

struct Niggli_Out {
    Legacy_Niggli_Form form{};
    LEGACY_CELL_TYPE cell;
    Legacy_Cell_Mat3 trans;
};

}  // namespace

TEST(Niggli, PinnedReductions) {
    struct Case {
        const char* name;
        Legacy_Cell_Params par;
        Legacy_Cell_Vec3 c, a;
        Rows trans;
    };
    const Case cases[] = {
        {"4 5 6 rectangular", {4, 5, 6, 90, 90, 90}, {4, 5, 6}, {90, 90, 90}, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
        {"6 5 4 rectangular", {6, 5, 4, 90, 90, 90}, {4, 5, 6}, {90, 90, 90}, {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}}},
        {"5 at 60 degrees", {5, 5, 5, 60, 60, 60}, {5, 5, 5}, {60, 60, 60}, {{{-1, 0, 0}, {-1, 0, 1}, {-1, 1, 0}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The array routine overwrites its array also when a cell is asked for.
        Legacy_Cell_Params p = k.par;
        Niggli_Out o;
        Legacy_Init_Err_Cell();
        Legacy_Niggli_Cell_From_Param_Array(p, &o.form, &o.cell, &o.trans);
        EXPECT_FALSE(Cell_Error);
        Expect_Params(o.cell, k.c, k.a);
        EXPECT_EQ(o.trans, M(k.trans));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], k.c[i], 1e-5f);
            EXPECT_NEAR(p[3 + i], k.a[i], 2e-3f);
        }
        // The parameter routine leaves its values when a cell is asked for,
        // and takes the reduced ones when it is not.
        float a = k.par[0], b = k.par[1], c = k.par[2], al = k.par[3], be = k.par[4], ga = k.par[5];
        Niggli_Out q;
        Legacy_Niggli_Cell_From_Params(a, b, c, al, be, ga, &q.form, &q.cell, &q.trans);
        EXPECT_EQ((Legacy_Cell_Params{a, b, c, al, be, ga}), k.par);
        EXPECT_EQ(q.trans, M(k.trans));
        Legacy_Niggli_Cell_From_Params(a, b, c, al, be, ga);
        EXPECT_FALSE(Cell_Error);
        EXPECT_EQ((Legacy_Cell_Params{a, b, c, al, be, ga}),
                  (Legacy_Cell_Params{q.cell.cell[0], q.cell.cell[1], q.cell.cell[2], q.cell.ang[0], q.cell.ang[1],
                                      q.cell.ang[2]}));
    }
}

TEST(Niggli, RectangularFormHasNegativeZeros) {
    Legacy_Niggli_Mat n{16, 0, 25, 0, 36, 0};
    Legacy_Niggli_Form f{};
    Niggli_Cell_NiggliMat(n, &f);
    EXPECT_EQ(n[0], 16.0f);
    EXPECT_EQ(n[2], 25.0f);
    EXPECT_EQ(n[4], 36.0f);
    for (int k : {1, 3, 5}) {
        EXPECT_EQ(n[static_cast<std::size_t>(k)], 0.0f);
        EXPECT_TRUE(std::signbit(n[static_cast<std::size_t>(k)]));
    }
    EXPECT_FLOAT_EQ(f[0], 16.0f / 36.0f);
    EXPECT_FLOAT_EQ(f[1], 25.0f / 36.0f);
    for (int k : {2, 3, 4}) EXPECT_TRUE(std::signbit(f[static_cast<std::size_t>(k)]) && f[static_cast<std::size_t>(k)] == 0);

    // A transformation without a cell is not searched: left as it was.
    Legacy_Niggli_Mat n2{36, 0, 25, 0, 16, 0};
    Legacy_Cell_Mat3 t = M({{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}});
    Niggli_Cell_NiggliMat(n2, &f, nullptr, &t);
    EXPECT_EQ(t, M({{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}}));
    EXPECT_EQ(n2[0], 16.0f);
    EXPECT_EQ(n2[4], 36.0f);
    EXPECT_FLOAT_EQ(f[1], 25.0f / 36.0f);
}

TEST(Niggli, Vectors) {
    const Legacy_Cell_Vec3 x{1, 0, 0}, y{0, 1, 0};
    struct Case {
        Legacy_Cell_Vec3 w;
        Rows trans;
    };
    // (5, 0, 1) needs an element 5: the search fails and gives the identity
    // with no error, the reduced cell still right.
    const Case cases[] = {{{2, 0, 1}, {{{-2, 0, 1}, {-1, 0, 0}, {0, -1, 0}}}},
                          {{5, 0, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}};
    for (const Case& k : cases) {
        Niggli_Out o;
        Legacy_Init_Err_Cell();
        Legacy_Niggli_Cell_From_Vectors(x, y, k.w, &o.form, &o.cell, &o.trans);
        EXPECT_FALSE(Cell_Error);
        Expect_Params(o.cell, {1, 1, 1}, {90, 90, 90});
        EXPECT_EQ(o.trans, M(k.trans));
    }
    // Dependent vectors: the error and nothing written.
    Niggli_Out o;
    o.cell.vol = 123;
    o.trans = M({{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}});
    Legacy_Init_Err_Cell();
    Legacy_Niggli_Cell_From_Vectors(x, y, {1, 1, 0}, &o.form, &o.cell, &o.trans);
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Cell_Error_Message.Trimmed(), " The three input vectors are nor linearly independent!");
    EXPECT_EQ(o.cell.vol, 123.0f);
    EXPECT_EQ(o.trans(1, 1), 7.0f);
    EXPECT_EQ(o.form, (Legacy_Niggli_Form{}));
}

TEST(Niggli, PassLimit) {
    // Three 150-degree angles give no cell (the array routine does not test
    // its parameters): the form is indefinite and its values grow pass after
    // pass. The error, and the arguments untouched.
    Legacy_Init_Err_Cell();
    Legacy_Cell_Params p{1, 1, 1, 150, 150, 150};
    Niggli_Out o;
    o.cell.vol = 123;
    o.trans = M({{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}});
    o.form = {9, 9, 9, 9, 9};
    Legacy_Niggli_Cell_From_Param_Array(p, &o.form, &o.cell, &o.trans);
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Cell_Error_Message.Trimmed(), " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    EXPECT_EQ(p, (Legacy_Cell_Params{1, 1, 1, 150, 150, 150}));
    EXPECT_EQ(o.cell.vol, 123.0f);
    EXPECT_EQ(o.trans(1, 1), 7.0f);
    EXPECT_EQ(o.form, (Legacy_Niggli_Form{9, 9, 9, 9, 9}));
    // The matrix holds the form reached: far from the one given.
    Legacy_Niggli_Mat n{1, -0.9f, 1, -0.9f, 1, -0.9f};
    Legacy_Niggli_Form f{9, 9, 9, 9, 9};
    Legacy_Init_Err_Cell();
    Niggli_Cell_NiggliMat(n, &f);
    EXPECT_TRUE(Cell_Error);
    EXPECT_GT(std::abs(n[4]), 1000.0f);
    EXPECT_EQ(f, (Legacy_Niggli_Form{9, 9, 9, 9, 9}));
}

namespace {

// The Niggli conditions on a form (xi, eta, zeta the doubled products) within
// eps: the names of those broken.
std::vector<std::string> Broken_Conditions(const std::array<double, 6>& form, double eps) {
    const auto [A, B, C, x, y, z] = form;
    auto gt = [eps](double u, double v) { return u - eps > v; };
    auto eq = [&](double u, double v) { return !gt(u, v) && !gt(v, u); };
    std::vector<std::string> out;
    auto need = [&out](bool ok, const char* name) {
        if (!ok) out.emplace_back(name);
    };
    need(!gt(A, B), "A <= B");
    need(!gt(B, C), "B <= C");
    need(!eq(A, B) || !gt(std::abs(x), std::abs(y)), "A = B: |xi| <= |eta|");
    need(!eq(B, C) || !gt(std::abs(y), std::abs(z)), "B = C: |eta| <= |zeta|");
    const bool pos = x > eps && y > eps && z > eps;
    need(pos || (x <= eps && y <= eps && z <= eps), "signs");
    need(!gt(std::abs(x), B), "|xi| <= B");
    need(!gt(std::abs(y), A), "|eta| <= A");
    need(!gt(std::abs(z), A), "|zeta| <= A");
    if (pos) {
        need(!eq(x, B) || !gt(z, 2 * y), "xi = B: zeta <= 2 eta");
        need(!eq(y, A) || !gt(z, 2 * x), "eta = A: zeta <= 2 xi");
        need(!eq(z, A) || !gt(y, 2 * x), "zeta = A: eta <= 2 xi");
    } else {
        need(!eq(x, -B) || !gt(std::abs(z), 0), "xi = -B: zeta = 0");
        need(!eq(y, -A) || !gt(std::abs(z), 0), "eta = -A: zeta = 0");
        need(!eq(z, -A) || !gt(std::abs(y), 0), "zeta = -A: eta = 0");
        const double S = A + B + x + y + z;
        need(S >= -eps, "A + B + xi + eta + zeta >= 0");
        need(!eq(S, 0) || !gt(2 * (A + y) + z, 0), "sum = 0: 2 (A + eta) + zeta <= 0");
    }
    return out;
}

}  // namespace

TEST(Niggli, LongAndNearTiedCells) {
    struct Case {
        const char* name;
        Legacy_Cell_Params par;
        Legacy_Cell_Vec3 c, a;
        Rows trans;
        std::vector<std::string> broken;  // the conditions the result breaks within eps
    };
    const Case cases[] = {
        // c fifty times a: once refused as " Bad cell parameters " (a
        // candidate of the transformation search that cannot be set up),
        // and far more than 100 single steps. The reduction needs elements
        // beyond 2: the identity.
        {"long", {7.71278f, 3.60627f, 385.639f, 61.4752f, 110.347f, 87.9782f}, {3.60627f, 7.71278f, 308.25397f},
         {90.34840f, 90.28429f, 92.02180f}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}},
        // a, b and c within 1E-6 of each other, b and c of the result too.
        {"near ties", {8.1214826f, 8.1214826f, 8.1214718f, 120, 109.47f, 109.47f}, {6.63156f, 8.121477f, 8.121483f},
         {59.99994f, 78.22099f, 65.90366f}, {{{-1, -1, -1}, {0, -1, -1}, {0, -1, 0}}}, {}},
        // Lengths a few eps apart: the passes at eps went round a cycle of
        // forms until the pass limit. No basis of the first lattice meets
        // every tie within eps: the cell of the passes at a finer tolerance
        // (gemmi's at its own). The second has one, which the passes at eps
        // reach from that cell.
        {"tie cycle", {5.8227739f, 5.8229480f, 5.8228822f, 109.471191f, 60, 60}, {3.361866f, 5.822774f, 5.822828f},
         {119.99908f, 106.77680f, 90.00240f}, {{{-1, 1, 1}, {-1, 0, 0}, {1, -1, 0}}},
         {"sum = 0: 2 (A + eta) + zeta <= 0"}},
        {"tie cycle met", {8.6915588f, 8.6916180f, 8.6916285f, 100.000565f, 60.000469f, 59.999786f},
         {7.021906f, 8.691561f, 8.691559f}, {119.99955f, 90.00025f, 113.82472f}, {{{-1, 1, 1}, {0, -1, 0}, {1, 0, 0}}},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        float a = k.par[0], b = k.par[1], c = k.par[2], al = k.par[3], be = k.par[4], ga = k.par[5];
        LEGACY_CELL_TYPE given = Set_Up({a, b, c}, {al, be, ga});
        ASSERT_FALSE(Cell_Error);
        Niggli_Out o;
        Cell_Error = true;
        Legacy_Niggli_Cell_From_Params(a, b, c, al, be, ga, &o.form, &o.cell, &o.trans);
        EXPECT_EQ(Message(), "");
        EXPECT_FALSE(Cell_Error);
        Expect_Params(o.cell, k.c, k.a, 2e-5f * k.c[2], 2e-4f);
        EXPECT_EQ(o.trans, M(k.trans));
        EXPECT_NEAR(o.cell.vol, given.vol, 1e-5f * given.vol);
        // The form given back in the matrix meets every condition within
        // the reduction's tolerance, or breaks those that no form meets.
        Legacy_Niggli_Mat n{given.GD(1, 1), given.GD(2, 3), given.GD(2, 2),
                            given.GD(1, 3), given.GD(3, 3), given.GD(1, 2)};
        const double eps = 1e-4 * std::pow(double(n[0]) * n[2] * n[4], 1.0 / 6);
        Niggli_Cell_NiggliMat(n);
        EXPECT_FALSE(Cell_Error);
        EXPECT_EQ(Broken_Conditions({n[0], n[2], n[4], 2.0 * n[1], 2.0 * n[3], 2.0 * n[5]}, eps), k.broken);
    }
    // A thousand a along c: the same cell as the unit vectors, the search
    // (elements -2..2) finds no matrix.
    Niggli_Out o;
    Legacy_Init_Err_Cell();
    Legacy_Niggli_Cell_From_Vectors({1, 0, 0}, {0, 1, 0}, {1000, 0, 1}, &o.form, &o.cell, &o.trans);
    EXPECT_FALSE(Cell_Error);
    Expect_Params(o.cell, {1, 1, 1}, {90, 90, 90});
    EXPECT_EQ(o.trans, Identity);
}

TEST(Niggli, AngleTestAndRefusedCells) {
    struct Case {
        Legacy_Cell_Vec3 ang;
        const char* message;  // "" for success
    };
    const Case cases[] = {
        {{60, 60, 120}, " The provided angles cannot set a unit cell!"},
        {{90, 90, 90}, ""},
        // passes the angle test, refused by the set-up
        {{170, 170, 170}, " Bad cell parameters "},
    };
    for (const Case& k : cases) {
        float a = 5, b = 5, c = 5, al = k.ang[0], be = k.ang[1], ga = k.ang[2];
        Niggli_Out o;
        o.cell.vol = 123;
        Cell_Error = true;
        Legacy_Niggli_Cell_From_Params(a, b, c, al, be, ga, &o.form, &o.cell, &o.trans);
        EXPECT_EQ(Cell_Error, *k.message != 0) << k.ang[0];
        EXPECT_EQ(std::string(Cell_Error_Message.Trimmed()), std::string(k.message).substr(0, std::string(k.message).find_last_not_of(' ') + 1));
        EXPECT_EQ((Legacy_Cell_Params{a, b, c, al, be, ga}), (Legacy_Cell_Params{5, 5, 5, k.ang[0], k.ang[1], k.ang[2]}));
        if (*k.message) {
            EXPECT_EQ(o.cell.vol, 123.0f);
        }
    }
}

TEST(Niggli, RecordWriteBack) {
    const LEGACY_CELL_TYPE in = Set_Up({6, 5, 4}, {90, 90, 90}, "BA", Legacy_Cell_Vec3{0.01f, 0.01f, 0.01f},
                                       Legacy_Cell_Vec3{0.1f, 0.1f, 0.1f});
    // With a second record the input is left as it was.
    LEGACY_CELL_TYPE r = in, red;
    Cell_Error = true;
    Legacy_Niggli_Cell_From_Record(r, nullptr, &red);
    EXPECT_FALSE(Cell_Error);
    Expect_Record_Equal(r, in);
    Expect_Params(red, {4, 5, 6}, {90, 90, 90});
    // Without one the input becomes a fresh set-up: no s.u., frame "CA".
    Legacy_Niggli_Cell_From_Record(r);
    Expect_Record_Equal(r, red);
    EXPECT_EQ(r.CarType.Str(), "CA");
    EXPECT_EQ(r.scell, (Legacy_Cell_Vec3{0, 0, 0}));
}
