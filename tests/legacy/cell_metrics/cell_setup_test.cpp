// The older cell record: set-up, frame codes, refused cells and the volume
// s.u. of a record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"

using namespace vtlo_legacy;

namespace {

const std::string Invalid_Code = "Invalid CarType in call to Get_Cryst_Orthog_Matrix. Reset to default";

std::string Message() { return std::string(Cell_Error_Message.Trimmed()); }

// The outcome stays in the shared Cell_Error and Cell_Error_Message until the next set-up replaces
// it, so a test has to read them before it calls this again.
LEGACY_CELL_TYPE Set_Up(Legacy_Cell_Vec3 c, Legacy_Cell_Vec3 a, std::optional<std::string_view> code = std::nullopt) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell(c, a, r, code);
    return r;
}

void Expect_Near_Mat(const Legacy_Cell_Mat3& m, const Legacy_Cell_Mat3& want, float tol) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), want(i, j), tol) << i << "," << j;
}

Legacy_Cell_Mat3 Diag(float a, float b, float c) { return Legacy_Cell_Mat3::Rows({{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}); }

}  // namespace

TEST(CellSetUp, ZeroAnglesAreRightAngles) {
    Cell_Error = true;
    const LEGACY_CELL_TYPE r = Set_Up({10, 10, 10}, {0, 0, 0});
    EXPECT_FALSE(Cell_Error);
    EXPECT_EQ(Message(), "");
    EXPECT_EQ(r.ang, (Legacy_Cell_Vec3{90, 90, 90}));
    EXPECT_NEAR(r.vol, 1000, 1e-3);
    EXPECT_NEAR(r.rvol, 0.001, 1e-9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.rcell[i], 0.1, 1e-7);
        EXPECT_NEAR(r.rang[i], 90, 1e-5);
    }
    Expect_Near_Mat(r.GD, Diag(100, 100, 100), 1e-4f);
    Expect_Near_Mat(r.GR, Diag(0.01f, 0.01f, 0.01f), 1e-8f);
    Expect_Near_Mat(r.Cr_Orth_cel, Diag(10, 10, 10), 1e-5f);
    Expect_Near_Mat(r.BL_M, Diag(0.1f, 0.1f, 0.1f), 1e-7f);
    EXPECT_EQ(r.CarType, "CA");
    EXPECT_EQ(r.svol, 0.0f);
}

// Every frame code as given, with the frame it settles on and whether it is
// reported; the matrix is compared with the one of the settled code.
TEST(CellSetUp, FrameCodes) {
    struct Case {
        std::optional<std::string_view> code;
        const char* frame;
        bool error;
    };
    // Leading blanks are skipped and the next two characters count, in either case: "  a" reads as
    // "A" and "ACXYZ" as "AC". An unknown single letter such as "X" falls back to CA without an
    // error, while an unknown pair such as "XY" or "cc" falls back with one.
    const Case cases[] = {
        {std::nullopt, "CA", false}, {"", "CA", false},    {" ", "CA", false},   {"c", "CA", false},
        {"ca", "CA", false},         {"C", "CA", false},   {"a", "AC", false},   {"b", "BC", false},
        {"AB", "CA", true},          {"XY", "CA", true},   {"cc", "CA", true},   {"A B", "AC", false},
        {" A", "AC", false},         {"  a", "AC", false}, {"X", "CA", false},   {"ACXYZ", "AC", false},
        {"bc", "BC", false},         {"BA", "BA", false},  {"cb", "CB", false},  {"A", "AC", false},
    };
    // The cell has to be oblique: with right angles the five frames give the same diagonal matrix,
    // and a wrong frame would pass the comparisons below.
    const Legacy_Cell_Vec3 c{5, 6, 7}, a{80, 95, 100};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code ? "code '" + std::string(*k.code) + "'" : std::string("no code"));
        const LEGACY_CELL_TYPE r = Set_Up(c, a, k.code);
        EXPECT_EQ(r.CarType, k.frame);
        EXPECT_EQ(Cell_Error, k.error);
        EXPECT_EQ(Message(), k.error ? Invalid_Code : "");
        // This second set-up overwrites the error state, so it has to come after the checks of the
        // flag and the message.
        const LEGACY_CELL_TYPE ref = Set_Up(c, a, k.frame);
        EXPECT_EQ(r.Cr_Orth_cel, ref.Cr_Orth_cel);
        EXPECT_EQ(r.GD, ref.GD);
        EXPECT_EQ(r.BL_Minv, ref.BL_Minv);  // a reported code still completes the record
        Legacy_Cell_Mat3 m;
        Legacy_Init_Err_Cell();
        Get_Cryst_Orthog_Matrix(c, a, m, k.code);
        EXPECT_EQ(m, ref.Cr_Orth_cel);
        EXPECT_EQ(Cell_Error, k.error);
    }
}

TEST(CellSetUp, OrthogonalCellIsDiagonalInEveryFrameAndBLMatrixIsFrameFree) {
    const LEGACY_CELL_TYPE tri_ca = Set_Up({5, 6, 7}, {80, 95, 100});
    for (const char* code : {"CA", "AC", "BC", "BA", "CB"}) {
        SCOPED_TRACE(code);
        Expect_Near_Mat(Set_Up({4, 5, 6}, {90, 90, 90}, code).Cr_Orth_cel, Diag(4, 5, 6), 1e-5f);
        Expect_Near_Mat(Set_Up({5, 6, 7}, {80, 95, 100}, code).BL_M, tri_ca.BL_M, 1e-6f);
    }
}

TEST(CellSetUp, HexagonalColumnsInFrameAC) {
    const LEGACY_CELL_TYPE r = Set_Up({3, 3, 5}, {90, 90, 120}, "A");
    EXPECT_EQ(r.CarType, "AC");
    // The columns are the cell axes: a lies along x, c along z, and b is 3 * (cos 120, sin 120) =
    // (-1.5, 2.598076) in the second column.
    Expect_Near_Mat(r.Cr_Orth_cel, Legacy_Cell_Mat3::Rows({{{3, -1.5f, 0}, {0, 2.598076f, 0}, {0, 0, 5}}}), 1e-5f);
}

TEST(CellSetUp, StandardUncertaintiesAndAux) {
    LEGACY_CELL_TYPE r;
    // No s.u. (either array missing): s.u. and aux zeroed.
    for (int given = 0; given < 3; ++given) {
        r.aux = {1, 2, 3, 4, 5, 6};
        r.scell = {9, 9, 9};
        r.sang = {9, 9, 9};
        // Pass 0 gives neither array, pass 1 the lengths alone and pass 2 the angles alone. Half a
        // pair counts as none, and the values that were given are dropped too.
        const std::optional<Legacy_Cell_Vec3> sl = given == 1 ? std::optional<Legacy_Cell_Vec3>({1, 1, 1}) : std::nullopt;
        const std::optional<Legacy_Cell_Vec3> sa = given == 2 ? std::optional<Legacy_Cell_Vec3>({1, 1, 1}) : std::nullopt;
        Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, sl, sa);
        EXPECT_EQ(r.aux, (std::array<int32_t, 6>{}));
        EXPECT_EQ(r.scell, (Legacy_Cell_Vec3{}));
        EXPECT_EQ(r.sang, (Legacy_Cell_Vec3{}));
        EXPECT_EQ(r.svol, 0.0f);
    }
    // Zero s.u. given: aux kept, svol 0.
    r.aux = {1, 2, 3, 4, 5, 6};
    // Vectors of zeros are still given values, unlike std::nullopt: the presence of both arrays
    // keeps aux, not the size of the s.u.
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, Legacy_Cell_Vec3{}, Legacy_Cell_Vec3{});
    EXPECT_EQ(r.aux, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.svol, 0.0f);
    // Length s.u. only: vol times the root of the squared relative s.u.
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, Legacy_Cell_Vec3{0.01f, 0.02f, 0.03f},
                            Legacy_Cell_Vec3{});
    const double rel = std::sqrt(std::pow(0.01 / 5, 2) + std::pow(0.02 / 6, 2) + std::pow(0.03 / 7, 2));
    EXPECT_NEAR(r.svol, r.vol * rel, 1e-6 * r.vol);
    EXPECT_EQ(r.aux, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(CellSetUp, ZeroLengthLeavesTheLaterFieldsAlone) {
    LEGACY_CELL_TYPE r;
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, Legacy_Cell_Vec3{0.01f, 0.01f, 0.01f},
                            Legacy_Cell_Vec3{0.1f, 0.1f, 0.1f});
    // The same record is set up again with a = 0, so its old contents show what the refused call
    // leaves. Only GD, GR, BL_M, BL_Minv and svol are compared; this test promises nothing about
    // the other fields of a refused record.
    const LEGACY_CELL_TYPE before = r;
    Legacy_Set_Crystal_Cell({0, 6, 7}, {80, 95, 100}, r, std::nullopt, Legacy_Cell_Vec3{0.01f, 0.01f, 0.01f},
                            Legacy_Cell_Vec3{0.1f, 0.1f, 0.1f});
    EXPECT_TRUE(Cell_Error);
    EXPECT_EQ(Message(), " Bad cell parameters");
    EXPECT_EQ(Cell_Error_Message.Str().substr(0, 21), " Bad cell parameters ");
    EXPECT_EQ(r.GD, before.GD);
    EXPECT_EQ(r.GR, before.GR);
    EXPECT_EQ(r.BL_M, before.BL_M);
    EXPECT_EQ(r.BL_Minv, before.BL_Minv);
    EXPECT_EQ(r.svol, before.svol);
}

// Parameters that form no cell are refused; the message replaces an earlier
// one (an invalid frame code), and no refused record reads as good.
TEST(CellSetUp, ImpossibleCellsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        Legacy_Cell_Vec3 c, a;
    };
    // Three angles of 150 add up to 450, beyond 360, and 10 + 10 is less than 170, so neither set
    // closes a cell. Lengths of 1e30 are finite but their product overflows a float, and the
    // product of lengths of 1e-30 underflows to zero.
    const Case cases[] = {
        {{150, 150, 150}, {150, 150, 150}}, {{5, 6, 7}, {10, 10, 170}}, {{nan, 6, 7}, {90, 90, 90}},
        {{5, 6, 7}, {90, nan, 90}},         {{-5, 6, 7}, {90, 90, 90}}, {{5, 6, 7}, {180, 90, 90}},
        {{5, 6, 7}, {90, 200, 90}},         {{5, 6, inf}, {90, 90, 90}}, {{5, 6, 7}, {90, 90, -inf}},
        {{1e30f, 1e30f, 1e30f}, {90, 90, 90}}, {{1e-30f, 1e-30f, 1e-30f}, {90, 90, 90}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.c) + " " + testing::PrintToString(k.a));
        LEGACY_CELL_TYPE r;
        Legacy_Set_Crystal_Cell(k.c, k.a, r, "XY");
        EXPECT_TRUE(Cell_Error);
        EXPECT_EQ(Message(), " Bad cell parameters");
    }
    // A NaN s.u. makes the volume s.u. not finite: refused as well.
    LEGACY_CELL_TYPE r;
    // Both arrays have to be given, though the angles have no s.u. here: with one missing the s.u.
    // are zeroed and the NaN would not reach the volume s.u.
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, Legacy_Cell_Vec3{nan, 0, 0}, Legacy_Cell_Vec3{});
    EXPECT_TRUE(Cell_Error);
}

TEST(CellSetUp, OwnFieldsAsInput) {
    LEGACY_CELL_TYPE r = Set_Up({5, 6, 7}, {80, 95, 0});
    // The reference goes into a separate record. The next call takes its input from the record it
    // fills and has to match exactly, which would fail if a field were overwritten before its last
    // use.
    const LEGACY_CELL_TYPE copy = Set_Up(r.cell, r.ang, "B");
    Legacy_Set_Crystal_Cell(r.cell, r.ang, r, "B");
    EXPECT_EQ(r.cell, copy.cell);
    EXPECT_EQ(r.ang, (Legacy_Cell_Vec3{80, 95, 90}));
    EXPECT_EQ(r.Cr_Orth_cel, copy.Cr_Orth_cel);
    EXPECT_EQ(r.GR, copy.GR);
    EXPECT_EQ(r.BL_Minv, copy.BL_Minv);
    EXPECT_EQ(r.vol, copy.vol);
}

TEST(CellVolumeSu, RecordCases) {
    LEGACY_CELL_TYPE r;
    const Legacy_Cell_Vec3 sl{0.01f, 0.02f, 0.03f}, sa{0.1f, 0.2f, 0.3f};
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, r, std::nullopt, sl, sa);
    Cell_Error = true;
    EXPECT_EQ(Legacy_Cell_Volume_Su(r), r.svol);
    EXPECT_TRUE(Cell_Error);  // neither set nor cleared
    // The lengths give about 1.1764 and the angles 0.1918; added as squares, 1.3839 + 0.0368 =
    // 1.4207, whose root is 1.1919.
    EXPECT_NEAR(r.svol, 1.191923f, 2e-6f);
    // All zero s.u.: 0 whatever the cell.
    r.scell = {};
    r.sang = {};
    EXPECT_EQ(Legacy_Cell_Volume_Su(r), 0.0f);
    // 10 A cube, length s.u. 0.01.
    LEGACY_CELL_TYPE cube;
    Legacy_Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, cube, std::nullopt, Legacy_Cell_Vec3{0.01f, 0.01f, 0.01f},
                            Legacy_Cell_Vec3{});
    EXPECT_NEAR(Legacy_Cell_Volume_Su(cube), 1.7320508f, 2e-6f);
    // Angle s.u. only on right angles: 0 within rounding.
    cube.scell = {};
    // The volume is at its maximum for right angles, so small changes of angle have no first-order
    // effect. cos 90 in floating point leaves a trace, hence a tolerance and not equality.
    cube.sang = {0.1f, 0.2f, 0.3f};
    EXPECT_NEAR(Legacy_Cell_Volume_Su(cube), 0.0f, 1e-10f);
    // Sa exactly 1.0E-5 and Sl below: the length terms alone.
    LEGACY_CELL_TYPE tri;
    Legacy_Set_Crystal_Cell({5, 6, 7}, {80, 95, 100}, tri);
    tri.scell = {2e-6f, 2e-6f, 2e-6f};
    // An angle s.u. exactly at the limit adds nothing. Counting it would raise the result by
    // roughly 0.1 percent, far above the relative tolerance of 1e-6.
    tri.sang = {1.0e-5f, 0, 0};
    const double rel = std::sqrt(std::pow(2e-6 / 5, 2) + std::pow(2e-6 / 6, 2) + std::pow(2e-6 / 7, 2));
    EXPECT_NEAR(Legacy_Cell_Volume_Su(tri), tri.vol * rel, 1e-6 * tri.vol * rel);
    // Monoclinic, sigma beta only: V |cot beta| sigma beta.
    LEGACY_CELL_TYPE mono;
    Legacy_Set_Crystal_Cell({5, 6, 7}, {90, 100, 90}, mono, std::nullopt, Legacy_Cell_Vec3{},
                            Legacy_Cell_Vec3{0, 0.1f, 0});
    const double beta = 100 * M_PI / 180;
    // The s.u. of beta is turned from degrees into radians: 206.81 * 0.17633 * 0.1 * pi / 180 =
    // 0.063645. The absolute value is needed because cot 100 is negative.
    EXPECT_NEAR(Legacy_Cell_Volume_Su(mono), mono.vol * std::abs(std::cos(beta) / std::sin(beta)) * 0.1 * M_PI / 180,
                1e-6);
    EXPECT_NEAR(mono.svol, 0.0636454f, 1e-7f);
    // What no set-up builds: a zero length with length s.u., angles of no
    // cell with angle s.u.
    LEGACY_CELL_TYPE odd = tri;
    // A zero b with a zero s.u. makes its relative part 0 / 0, so the result is NaN. The angle
    // s.u. are cleared to keep this case to the lengths.
    odd.cell[1] = 0;
    odd.scell = {0.01f, 0, 0};
    odd.sang = {};
    EXPECT_TRUE(std::isnan(Legacy_Cell_Volume_Su(odd)));
    odd = tri;
    // For these angles the radicand of the volume is negative, about -3.82, and has no real root.
    odd.ang = {10, 10, 170};
    odd.scell = {};
    odd.sang = {0.1f, 0, 0};
    EXPECT_TRUE(std::isnan(Legacy_Cell_Volume_Su(odd)));
}
