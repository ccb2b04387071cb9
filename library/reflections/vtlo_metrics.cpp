// The cell record's constructor SET_CRYSTAL_CELL, the Cartesian frames and
// the metric steps it is made of.
#include <cmath>

#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "reflections/vtlo_metrics.h"
#include "reflections/vtlo_metrics_work.h"

namespace vtlo {

using namespace metrics_detail;

namespace {

// All three cell messages go out with ierr 1, so only the text tells them apart. Msg_Probably is
// set after the record has been written, while Msg_Wrong can come before or after that point.
const char* const Msg_Negligible = "SET_CRYSTAL_CELL@METRICS: Negligible volume for the current cell parameters!";
const char* const Msg_Wrong = "SET_CRYSTAL_CELL@METRICS: Wrong cell parameters. Please, check it!";
const char* const Msg_Probably = "SET_CRYSTAL_CELL@METRICS: Probably wrong cell parameters. Please, check it!";
// Set with ierr -1, not 1: the matrix is still computed, in the "CA" frame.
const char* const Msg_Frame = "GET_CRYST_ORTHOG_MATRIX@METRICS: Invalid CarType. Reset to default!";

// CA lays c on z and AB lays a on x. BC and BA both lay b on y; BC then keeps a in the xy plane,
// BA keeps c in the yz plane.
enum class Frame { CA, AB, BC, BA };

// The frame of a code; invalid is set for a two-letter code outside the four.
Frame Frame_Of(std::optional<std::string_view> code_in, bool& invalid) {
    invalid = false;
    const std::string code = code_in ? Upper_Case(*code_in) : std::string("CA");
    const std::string_view t = Trim_Right(code);
    // Only a code of exactly two letters can be invalid: "XY" sets the flag, while "X" quietly
    // gives CA and "ABC" gives AB by its first letter.
    if (t.size() == 2) {
        if (t == "CA") return Frame::CA;
        if (t == "AB") return Frame::AB;
        if (t == "BC") return Frame::BC;
        if (t == "BA") return Frame::BA;
        invalid = true;
        return Frame::CA;
    }
    // A blank code has no first letter, so it must be answered before t[0] is read.
    if (t.empty()) return Frame::CA;
    switch (t[0]) {
        case 'A': return Frame::AB;
        case 'B': return Frame::BC;
        default: return Frame::CA;
    }
}

// Cosines and sines of the angles, and the cosines of the reciprocal angles.
struct Trig {
    double ca, cb, cg, sa, sb, sg;
    double cas, cbs, cgs;  // cos alpha*, cos beta*, cos gamma*
    explicit Trig(const Vec3& ang) {
        ca = cosd(ang[0]); cb = cosd(ang[1]); cg = cosd(ang[2]);
        sa = sind(ang[0]); sb = sind(ang[1]); sg = sind(ang[2]);
        // The sines are divisors, so no angle may be 0 or 180. For 90, 90, 120: cgs = (0 + 0.5) /
        // 1 = 0.5, so gamma* is 60, and cas = cbs = 0.
        cas = (cb * cg - ca) / (sb * sg);
        cbs = (ca * cg - cb) / (sa * sg);
        cgs = (ca * cb - cg) / (sa * sb);
    }
};

// Columns of the crystal-to-Cartesian matrix, in double.
void Orthog_Matrix(const Vec3& cellv, const Vec3& ang, Frame f, double (&m)[3][3]) {
    const Trig t(ang);
    const double a = cellv[0], b = cellv[1], c = cellv[2];
    double col[3][3] = {};  // col[j] = Cartesian components of cell vector j
    switch (f) {
        case Frame::CA: {
            // sin gamma* is the positive root because a reciprocal angle lies between 0 and 180;
            // the root is real only for angles that form a cell. For a = b = 4, c = 6 and gamma =
            // 120 the columns become (3.464, -2, 0), (0, 4, 0) and (0, 0, 6).
            const double sgs = std::sqrt(1.0 - t.cgs * t.cgs);
            col[0][0] = a * t.sb * sgs; col[0][1] = -a * t.sb * t.cgs; col[0][2] = a * t.cb;
            col[1][0] = 0.0; col[1][1] = b * t.sa; col[1][2] = b * t.ca;
            col[2][0] = 0.0; col[2][1] = 0.0; col[2][2] = c;
            break;
        }
        case Frame::AB: {
            const double sas = std::sqrt(1.0 - t.cas * t.cas);
            col[0][0] = a; col[0][1] = 0.0; col[0][2] = 0.0;
            // b stays in the xy plane, so the z part of c is its height above the ab plane, V / (a
            // b sin gamma).
            col[1][0] = b * t.cg; col[1][1] = b * t.sg; col[1][2] = 0.0;
            col[2][0] = c * t.cb; col[2][1] = -c * t.sb * t.cas; col[2][2] = c * t.sb * sas;
            break;
        }
        case Frame::BC: {
            const double sbs = std::sqrt(1.0 - t.cbs * t.cbs);
            col[0][0] = a * t.sg; col[0][1] = a * t.cg; col[0][2] = 0.0;
            col[1][0] = 0.0; col[1][1] = b; col[1][2] = 0.0;
            col[2][0] = -c * t.sa * t.cbs; col[2][1] = c * t.ca; col[2][2] = c * t.sa * sbs;
            break;
        }
        case Frame::BA: {
            // The same beta* as in BC, but here it splits a between x and z, where BC splits c.
            const double sbs = std::sqrt(1.0 - t.cbs * t.cbs);
            col[0][0] = a * t.sg * sbs; col[0][1] = a * t.cg; col[0][2] = -a * t.sg * t.cbs;
            col[1][0] = 0.0; col[1][1] = b; col[1][2] = 0.0;
            col[2][0] = 0.0; col[2][1] = c * t.ca; col[2][2] = c * t.sa;
            break;
        }
    }
    // col is filled vector by vector; the swap turns each cell vector into a column, so that m
    // times crystal components gives Cartesian ones.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = col[j][i];
}

// Rounds once, after all the double arithmetic. A value too large for float becomes infinite in
// IEEE arithmetic, which the Finite tests of SET_CRYSTAL_CELL then catch.
Mat3 To_Float(const double (&m)[3][3]) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
    return r;
}

bool Finite(float x) { return std::isfinite(x); }
bool Finite(const Vec3& v) { return Finite(v[0]) && Finite(v[1]) && Finite(v[2]); }
bool Finite(const Mat3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]); }

// 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg in double.
double Volume_Factor(const Vec3& ang) {
    // For angles between 0 and 180 this is positive exactly when they can form a cell: 0.75 for
    // 90, 90, 120, but 0 for 120, 120, 120, where the three vectors lie in one plane.
    const double ca = cosd(ang[0]), cb = cosd(ang[1]), cg = cosd(ang[2]);
    return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

// Reciprocal cell in double: lengths, cosines of the angles, volume. False
// when the volume is not above 1.0E-5.
bool Reciprocal_Cell(const Vec3& cell, const Vec3& ang, double (&rc)[3], double (&rcos)[3], double& rv) {
    const double v = Cell_Volume(cell, ang);
    // Written as a negated comparison so that a NaN volume is refused too. The outputs are not
    // written in that case.
    if (!(v > 1.0e-5)) return false;
    const Trig t(ang);
    rv = 1.0 / v;
    // a* = b c sin(alpha) / V, and cyclically. For 4, 4, 6 with gamma = 120, V = 83.14 and a* = 24
    // / 83.14 = 0.2887.
    rc[0] = double(cell[1]) * cell[2] * t.sa / v;
    rc[1] = double(cell[2]) * cell[0] * t.sb / v;
    rc[2] = double(cell[0]) * cell[1] * t.sg / v;
    // Rounding can push a cosine just past 1, and the roots of 1 - rcos^2 in SET_CRYSTAL_CELL
    // would then be NaN.
    rcos[0] = std::clamp(t.cas, -1.0, 1.0);
    rcos[1] = std::clamp(t.cbs, -1.0, 1.0);
    rcos[2] = std::clamp(t.cgs, -1.0, 1.0);
    return true;
}

}  // namespace

float Cell_Volume(const Vec3& cell, const Vec3& ang) {
    // Because of the absolute value, angles that form no cell can still give a positive volume;
    // SET_CRYSTAL_CELL therefore tests the sign of Volume_Factor separately.
    return static_cast<float>(double(cell[0]) * cell[1] * cell[2] * std::sqrt(std::fabs(Volume_Factor(ang))));
}

Mat3 Metric_Tensor_From_Cell(const Vec3& cell, const Vec3& ang) {
    const double a = cell[0], b = cell[1], c = cell[2];
    const double ca = cosd(ang[0]), cb = cosd(ang[1]), cg = cosd(ang[2]);
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    return To_Float(g);
}

void Reciprocal_Parameters(const Vec3& cell, const Vec3& ang, Vec3& rcell, Vec3& rang, float& rvol) {
    double rc[3], rcos[3], rv = 0.0;
    if (!Reciprocal_Cell(cell, ang, rc, rcos, rv)) {
        // Reciprocal_Cell leaves its outputs unwritten when it refuses a volume, so the zeros are
        // set here. No error is reported; the zero volume is the sign of it.
        rcell = {0.0f, 0.0f, 0.0f};
        rang = {0.0f, 0.0f, 0.0f};
        rvol = 0.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        rcell[i] = static_cast<float>(rc[i]);
        rang[i] = static_cast<float>(acosd_clamped(rcos[i]));
    }
    rvol = static_cast<float>(rv);
}

// First-order propagation of V = abc sqrt(D): each angle term divided by D^2.
float Cell_Volume_SU(const CELL_TYPE& cell) {
    double sum_l = 0.0, sum_a = 0.0;
    for (int i = 0; i < 3; ++i) {
        sum_l += std::fabs(cell.scell[i]);
        sum_a += std::fabs(cell.sang[i]);
    }
    if (sum_l < 1.0e-5 && sum_a < 1.0e-5) return 0.0f;
    double s = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Relative variance of the product abc; the lengths must not be zero. With a = 10 and an
        // uncertainty of 0.01 this adds 1.0E-6, which alone makes the volume uncertain by 0.001 of
        // its value.
        const double r = double(cell.scell[i]) / cell.cell[i];
        s += r * r;
    }
    if (sum_a > 1.0e-5) {
        const double ca = cosd(cell.ang[0]), cb = cosd(cell.ang[1]), cg = cosd(cell.ang[2]);
        const double sa = sind(cell.ang[0]), sb = sind(cell.ang[1]), sg = sind(cell.ang[2]);
        const double d = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
        // The derivatives of the cosines hold per radian, so the uncertainties in degrees are
        // converted first.
        const double s1 = cell.sang[0] * To_Rad, s2 = cell.sang[1] * To_Rad, s3 = cell.sang[2] * To_Rad;
        // dV/V = dD / (2D) and dD/dalpha = 2 sa (ca - cb cg), so the factors 2 cancel. With three
        // right angles all these terms vanish.
        const double t1 = s1 * sa * (ca - cb * cg), t2 = s2 * sb * (cb - ca * cg), t3 = s3 * sg * (cg - ca * cb);
        s += (t1 * t1 + t2 * t2 + t3 * t3) / (d * d);
    }
    return static_cast<float>(double(cell.vol) * std::sqrt(s));
}

Mat3 GET_CRYST_ORTHOG_MATRIX(const Vec3& cellv, const Vec3& angl, std::optional<std::string_view> CarType) {
    bool invalid = false;
    const Frame f = Frame_Of(CarType, invalid);
    if (invalid) Set_Error_Msg(-1, Msg_Frame);
    double m[3][3];
    Orthog_Matrix(cellv, angl, f, m);
    return To_Float(m);
}

void SET_CRYSTAL_CELL(const Vec3& cellv, const Vec3& angl, CELL_G_TYPE& cell, std::optional<std::string_view> CarType,
                      std::optional<Vec3> scell, std::optional<Vec3> sang) {
    cell.cell = cellv;
    cell.scell = scell ? *scell : Vec3{0.0f, 0.0f, 0.0f};
    // The 90 reaches only the stored field. The volume and the tests below use angl, so a zero
    // angle is still refused.
    for (int i = 0; i < 3; ++i) cell.ang[i] = angl[i] < 1.0e-5f ? 90.0f : angl[i];
    cell.sang = sang ? *sang : Vec3{0.0f, 0.0f, 0.0f};

    // The volume from the given angles; NaN fails the test too.
    cell.vol = Cell_Volume(cellv, angl);
    if (!(cell.vol > 1.0e-5f)) {
        cell.svol = 0.0f;
        Set_Error_Msg(1, Msg_Negligible);
        return;
    }

    // Parameters that form no cell: angles whose volume factor is not
    // positive, lengths not positive (two negative lengths give a positive
    // volume), angles outside (0, 180), anything not finite.
    bool good = std::isfinite(cell.vol) && Volume_Factor(angl) > 0.0;
    for (int i = 0; i < 3; ++i) {
        good = good && std::isfinite(cellv[i]) && cellv[i] > 0.0f;
        good = good && std::isfinite(angl[i]) && angl[i] > 0.0f && angl[i] < 180.0f;
    }
    if (!good) {
        cell.svol = 0.0f;
        Set_Error_Msg(1, Msg_Wrong);
        return;
    }

    // Every later field is computed into a copy first, so that a cell whose
    // values overflow is refused as a whole.
    CELL_G_TYPE w = cell;
    // Reads lengths, angles, uncertainties and vol from the record, so those must already be in
    // place.
    w.svol = Cell_Volume_SU(w);

    double rc[3], rcos[3], rv = 0.0;
    // The result needs no test, since the same volume has already passed the same limit.
    Reciprocal_Cell(cellv, angl, rc, rcos, rv);
    for (int i = 0; i < 3; ++i) {
        w.rcell[i] = static_cast<float>(rc[i]);
        w.rang[i] = static_cast<float>(acosd_clamped(rcos[i]));
    }
    w.rvol = static_cast<float>(rv);

    w.GD = Metric_Tensor_From_Cell(cellv, angl);
    // Built from the double values rather than from the rounded rcell and rang.
    const double gr[3][3] = {{rc[0] * rc[0], rc[0] * rc[1] * rcos[2], rc[0] * rc[2] * rcos[1]},
                             {rc[0] * rc[1] * rcos[2], rc[1] * rc[1], rc[1] * rc[2] * rcos[0]},
                             {rc[0] * rc[2] * rcos[1], rc[1] * rc[2] * rcos[0], rc[2] * rc[2]}};
    w.GR = To_Float(gr);

    // Cutting to two characters before the trim makes "ca frame" a plain "CA". A lone "C" selects
    // the same frame but is held as "C", and so takes the general branch for B below.
    w.CarType = CarType ? std::string(Trim_Right(Upper_Case(CarType->substr(0, 2)))) : std::string("CA");
    bool invalid_frame = false;
    const Frame f = Frame_Of(std::string_view(w.CarType), invalid_frame);
    double m[3][3];
    Orthog_Matrix(cellv, angl, f, m);
    w.Cr_Orth_cel = To_Float(m);

    bool good_values = Finite(w.svol) && Finite(w.rcell) && Finite(w.rang) && Finite(w.rvol) && Finite(w.GD) &&
                       Finite(w.GR) && Finite(w.Cr_Orth_cel);

    bool inverse_failed = false, bl_failed = false;
    if (good_values) {
        inverse_failed = Step_Fails([&] { Inverse_Matrix(Mat_View<const float>(w.Cr_Orth_cel), Mat_View<float>(w.Orth_Cr_cel)); });
        if (!inverse_failed) {
            if (w.CarType == "CA") {
                // The CA frame is already that of B, with x along a* and z along c. The reciprocal
                // basis is the inverse transpose of the direct one, so no second inversion is
                // needed.
                w.BL_M = Transpose(w.Orth_Cr_cel);
                w.BL_Minv = Transpose(w.Cr_Orth_cel);
            } else {
                // Busing and Levy's B from the reciprocal cell. The inverse
                // is scale-aware: B of a large cell has a small determinant.
                const double sgs = std::sqrt(1.0 - rcos[2] * rcos[2]);
                const double sbs = std::sqrt(1.0 - rcos[1] * rcos[1]);
                // The columns are a*, b* and c*, which makes B upper triangular. For 4, 4, 6 with
                // gamma = 120 the diagonal is 0.2887, 0.25 and 0.1667.
                const double bl[3][3] = {{rc[0], rc[1] * rcos[2], rc[2] * rcos[1]},
                                         {0.0, rc[1] * sgs, -rc[2] * sbs * cosd(w.ang[0])},
                                         {0.0, 0.0, 1.0 / cellv[2]}};
                w.BL_M = To_Float(bl);
                bl_failed = Step_Fails([&] { Inverse_Matrix3_Scaled(Mat_View<const float>(w.BL_M), Mat_View<float>(w.BL_Minv)); });
            }
            // BL_Minv is judged only when its inversion succeeded.
            good_values = good_values && Finite(w.Orth_Cr_cel) && Finite(w.BL_M) && (bl_failed || Finite(w.BL_Minv));
        }
    }
    if (!good_values) {
        if (inverse_failed || bl_failed) Clear_Error();
        cell.svol = 0.0f;
        Set_Error_Msg(1, Msg_Wrong);
        return;
    }

    cell = w;
    // The frame notice goes first, so that a failure with ierr 1 below is reported after it.
    if (invalid_frame) Set_Error_Msg(-1, Msg_Frame);
    if (inverse_failed) {
        Set_Error_Msg(1, Msg_Probably);
        return;
    }
    if (bl_failed) Set_Error_Msg(1, Msg_Wrong);
}

}  // namespace vtlo
