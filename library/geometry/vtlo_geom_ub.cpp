// B matrices, orthonormal frames, UB matrices from reflections and the cell
// report of a UB matrix.
#include <algorithm>
#include <string>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "geometry/vtlo_geom_work.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {
using namespace geom_work;

namespace {

// Returned by the UB builders on failure, together with a non-zero code in Lib_Error.
constexpr Mat3 Zero_Mat{};

// Scalar product of two index vectors in the metric g. With the reciprocal metric of a cubic cell
// of edge 2 (0.25 on the diagonal), (2, 0, 0) with itself gives 1, so its length is 1/d = 1.
double Metric_Dot(const Mat3& g, const Vec3& a, const Vec3& b) {
    double s = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += double(a[i]) * g[i][j] * b[j];
    return s;
}

// Scattering vector of length d in the XY plane seen at omega - theta, as
// Phi(angle)^T (d cos th, -d sin th, 0).
Vec3 In_Plane(double d, double th, double angle) {
    // With d = 1 and th = 30 the vector is (0.866, -0.5, 0) before rotation, which meets the
    // diffraction condition for wavelength 1. The transpose then undoes the omega rotation,
    // leaving the vector as it lies at omega = 0.
    const Vec3 v{float(d * cosd(th)), float(-d * sind(th)), 0.0f};
    return Mul_T(Phi_Mat(float(angle)), v);
}

constexpr const char* Outside_Sphere =
    "The reflection is outside the resolution sphere, no UB-matrix can be calculated";

}  // namespace

// Upper triangular matrix that takes hkl to Cartesian axes fixed in the crystal: a* along X, b* in
// the XY plane, and Z along the direct c axis, hence 1/c in the last element. The angles are the
// reciprocal ones except for the direct alpha in b[1][2]. An orthogonal cell reduces to the
// diagonal 1/a, 1/b, 1/c.
Mat3 Get_B_Matrix_BL(const CELL_G_TYPE& cell) {
    Mat3 b{};
    const double as = cell.rcell[0], bs = cell.rcell[1], cs = cell.rcell[2];
    b[0][0] = float(as);
    b[0][1] = float(bs * cosd(cell.rang[2]));
    b[0][2] = float(cs * cosd(cell.rang[1]));
    b[1][1] = float(bs * sind(cell.rang[2]));
    b[1][2] = float(-cs * sind(cell.rang[1]) * cosd(cell.ang[0]));
    b[2][2] = float(1.0 / cell.cell[2]);
    return b;
}

// Scales v to unit length in place; a null or NaN vector is left unchanged with code -1. Success
// sets the code to 0, which erases an earlier failure, so callers that chain calls depend on the
// last one.
void Normalize_Vector(Vec3& v) {
    const double n = Dot(v, v);
    if (!(n > 0.0)) {
        Lib_Error.ierr = -1;
        return;
    }
    const double r = std::sqrt(n);
    for (auto& x : v) x = float(x / r);
    Lib_Error.ierr = 0;
}

// Builds a right-handed frame: the first axis along p1, the second in the plane of p1 and p2, the
// third normal to it. Both arguments are overwritten by their axes, and T is left alone on
// failure. p1 = (2, 0, 0) and p2 = (1, 1, 0) give the unit matrix.
void Get_Orthonormal_Frame(Vec3& p1, Vec3& p2, Mat3& T) {
    Clear_Error();
    Normalize_Vector(p1);
    Vec3 w = Cross_Product_R(p1, p2);
    // Parallel vectors leave only rounding noise in the cross product, which
    // would normalise to an arbitrary axis: treat it as the null vector.
    if (Norm(w) <= 1.0e-5 * Norm(p2)) w = Vec3{};
    // A failure here or for p1 would be overwritten by a later success, but a null p1 or w makes
    // the second axis null too, so the last call fails and the single check after it is enough.
    Normalize_Vector(w);
    p2 = Cross_Product_R(w, p1);
    Normalize_Vector(p2);
    if (Lib_Error.ierr != 0) return;
    for (int i = 0; i < 3; ++i) {
        T[i][0] = p1[i];
        T[i][1] = p2[i];
        T[i][2] = w[i];
    }
}

// U is the rotation that takes the frame of the calculated vectors onto that of the observed ones.
// The direction of h1 is matched exactly, while h2 only fixes the plane, so errors in the angle
// between them fall on h2. The lengths of u1 and u2 have no influence.
Mat3 Get_UB_From_Pair(const Mat3& B, const Vec3& h1, const Vec3& h2, const Vec3& u1, const Vec3& u2) {
    Clear_Error();
    Vec3 c1 = Mul(B, h1), c2 = Mul(B, h2);
    Vec3 o1 = u1, o2 = u2;
    Mat3 tc{}, to{};
    Get_Orthonormal_Frame(c1, c2, tc);
    if (Lib_Error.ierr == 0) Get_Orthonormal_Frame(o1, o2, to);
    if (Lib_Error.ierr != 0) return Zero_Mat;
    const Mat3 u = Mul(to, Transpose(tc));
    return Mul(u, B);
}

// Builds the matrix for a crystal with both reflections in the horizontal plane. The given omega
// is the setting at which h2 reflects, not h1; h1 is placed from the angle between the two.
Mat3 hkl_hkl_omega(float wave, const CELL_G_TYPE& cell, const Vec3& h1, const Vec3& h2, float omega) {
    Clear_Error();
    if (Co_Linear_R(Vec_View<const float>(h1), Vec_View<const float>(h2), 3)) {
        Set_Error_Msg(1, "The two provided reflections are co-linear, no UB-matrix can be calculated");
        return Zero_Mat;
    }
    const double d1 = std::sqrt(Metric_Dot(cell.GR, h1, h1)), d2 = std::sqrt(Metric_Dot(cell.GR, h2, h2));
    const double s1 = 0.5 * d1 * wave, s2 = 0.5 * d2 * wave;
    if (!(std::fabs(s1) <= 1.0) || !(std::fabs(s2) <= 1.0)) {
        Set_Error_Msg(1, Outside_Sphere);
        return Zero_Mat;
    }
    const double th1 = asind(s1), th2 = asind(s2);
    const double c = std::clamp(Metric_Dot(cell.GR, h1, h2) / (d1 * d2), -1.0, 1.0);
    const double phi = acosd(c);
    const Vec3 u2 = In_Plane(d2, th2, omega);
    // In_Plane subtracts theta from its angle, so th1 is added here to cancel it and u1 ends up
    // phi ahead of u2. With omega 30, th2 30, th1 20 and phi 90 the angle is 110: u1 lies at 90
    // and u2 at 0.
    const Vec3 u1 = In_Plane(d1, th1, double(omega) + th1 - th2 + phi);
    const Mat3 ub = Get_UB_From_Pair(cell.BL_M, h1, h2, u1, u2);
    if (Lib_Error.ierr != 0) {
        Lib_Error.msg = "Error in the calculation of UB-matrix hkl_hkl_omega: " + std::string(Trim_Right(Lib_Error.msg));
        Lib_Error.msg.resize(Len_Trim(Lib_Error.msg));
        return Zero_Mat;
    }
    return ub;
}

// Like hkl_hkl_omega, but the horizontal plane is given by a zone axis and one reflection h in it.
// Here omega is the setting of h, and the second reflection is taken from the zone's basis. The
// caller's zone is replaced by the computed basis.
Mat3 hkl_uvw_omega(float wave, const CELL_G_TYPE& cell, ZONE_BASIS_TYPE& zone, const Vec3& h, float omega) {
    Clear_Error();
    const double p = double(zone.uvw[0]) * h[0] + double(zone.uvw[1]) * h[1] + double(zone.uvw[2]) * h[2];
    // A reflection belongs to the zone when hu + kv + lw = 0. The tolerance admits small rounding
    // in h, and the negated form rejects NaN.
    if (!(std::fabs(p) <= 0.01)) {
        Set_Error_Msg(1, "The given reflection: " + Fmt("(3f8.3)", h[0], h[1], h[2]) + " is not perpendicular to: " +
                             Fmt("(3f8.3)", float(zone.uvw[0]), float(zone.uvw[1]), float(zone.uvw[2])));
        return Zero_Mat;
    }
    zone = GET_BASIS_FROM_UVW(1.0f, zone.uvw, cell);
    if (Lib_Error.ierr != 0) {
        Lib_Error.msg = "Error in the calculation of reflection plane: " + std::string(Trim_Right(Lib_Error.msg));
        Lib_Error.msg.resize(Len_Trim(Lib_Error.msg));
        return Zero_Mat;
    }
    // Either basis vector defines the plane together with h, unless it is parallel to h. The two
    // basis vectors are independent, so the second serves when the first is.
    Vec3 r{float(zone.basis1[0]), float(zone.basis1[1]), float(zone.basis1[2])};
    if (Co_Linear_R(Vec_View<const float>(h), Vec_View<const float>(r), 3))
        r = Vec3{float(zone.basis2[0]), float(zone.basis2[1]), float(zone.basis2[2])};
    const double dh = std::sqrt(Metric_Dot(cell.GR, h, h)), dr = std::sqrt(Metric_Dot(cell.GR, r, r));
    const double sh = 0.5 * dh * wave, sr = 0.5 * dr * wave;
    if (!(std::fabs(sh) <= 1.0) || !(std::fabs(sr) <= 1.0)) {
        Set_Error_Msg(1, Outside_Sphere);
        return Zero_Mat;
    }
    const double thh = asind(sh), thr = asind(sr);
    const double phi = acosd(std::clamp(Metric_Dot(cell.GR, h, r) / (dh * dr), -1.0, 1.0));
    const Vec3 uh = In_Plane(dh, thh, omega);
    // Cancels the theta that In_Plane subtracts, so ur lies phi ahead of uh.
    const Vec3 ur = In_Plane(dr, thr, double(omega) - thh + thr + phi);
    const Mat3 ub = Get_UB_From_Pair(cell.BL_M, h, r, uh, ur);
    if (Lib_Error.ierr != 0) {
        Lib_Error.msg = "Error in the calculation of UB-matrix: " + std::string(Trim_Right(Lib_Error.msg));
        Lib_Error.msg.resize(Len_Trim(Lib_Error.msg));
        return Zero_Mat;
    }
    return ub;
}

// Chooses a reference axis that is not parallel to v: normally the third column of M, which is c*
// for a UB matrix, or the second, b*, when v runs along l. (1, 0, 4) takes c* and (0, 0, 4) takes
// b*. z is returned as the vertical. A null v leaves r and z unchanged.
void refvec(const Vec3& v, const Mat3& M, Vec3& r, Vec3& z) {
    const Vec3 vc = v;
    if (std::fabs(vc[0]) + std::fabs(vc[1]) + std::fabs(vc[2]) < 1.0e-4f) {
        Set_Error_Msg(-1, " Error: Null input vector @ refvec");
        return;
    }
    Lib_Error.ierr = 0;
    const Vec3 c = Cross_Product_R(vc, Vec3{0.0f, 0.0f, 1.0f});
    const int col = (std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) > 1.0e-4f) ? 2 : 1;
    for (int i = 0; i < 3; ++i) r[i] = M[i][col];
    z = Vec3{0.0f, 0.0f, 1.0f};
}

namespace {

// Lengths and angles of the cell whose metric is g.
void Cell_From_Metric(const double g[3][3], double len[3], double ang[3]) {
    // The diagonal holds the squared lengths, so these come first, as the angles divide by them.
    // ang[0] lies between the second and third axes, following the usual alpha, beta, gamma order.
    // It serves for direct and reciprocal metrics alike.
    for (int i = 0; i < 3; ++i) len[i] = std::sqrt(g[i][i]);
    auto angle = [&](int i, int j) { return acosd(std::clamp(g[i][j] / (len[i] * len[j]), -1.0, 1.0)); };
    ang[0] = angle(1, 2);
    ang[1] = angle(0, 2);
    ang[2] = angle(0, 1);
}

// The library's scale-aware 3x3 inverse (computed in double); false, with
// its error in Lib_Error, when a is singular.
bool Invert3(const double a[3][3], double r[3][3]) {
    Mat3 af{}, rf{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) af[i][j] = float(a[i][j]);
    // The pending error is put aside so that the inversion can be judged by its own code. Success
    // restores it, failure leaves the new error in place, and the result is then all zeros.
    const int32_t before = Lib_Error.ierr;
    const std::string before_msg = Lib_Error.msg;
    Lib_Error.ierr = 0;
    Inverse_Matrix3_Scaled(Mat_View<const float>(af), Mat_View<float>(rf));
    const bool ok = Lib_Error.ierr == 0;
    if (ok) {
        Lib_Error.ierr = before;
        Lib_Error.msg = before_msg;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = ok ? double(rf[i][j]) : 0.0;
    return ok;
}

}  // namespace

// Recovers both cells from the matrix and, if lun is given, prints a report. dcel and rcel are
// optional and are filled even without a stream. A singular matrix gives a direct cell of zeros
// and leaves the inversion's error in Lib_Error.
void Write_UB_Info(const Mat3& ub, std::ostream* lun, std::array<float, 6>* dcel, std::array<float, 6>* rcel) {
    double u[3][3], gs[3][3], g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) u[i][j] = ub[i][j];
    // UB transposed times UB is the reciprocal metric: the orientation cancels, so the cell does
    // not depend on how the crystal is mounted. Its inverse is the direct metric. A UB with 0.25
    // on the diagonal gives 0.0625, then 16, hence edges of 4.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) gs[i][j] = u[0][i] * u[0][j] + u[1][i] * u[1][j] + u[2][i] * u[2][j];
    double rl[3], ra[3], dl[3] = {0, 0, 0}, da[3] = {0, 0, 0};
    Cell_From_Metric(gs, rl, ra);
    const bool regular = Invert3(gs, g);
    if (regular) Cell_From_Metric(g, dl, da);
    if (dcel) *dcel = {float(dl[0]), float(dl[1]), float(dl[2]), float(da[0]), float(da[1]), float(da[2])};
    if (rcel) *rcel = {float(rl[0]), float(rl[1]), float(rl[2]), float(ra[0]), float(ra[1]), float(ra[2])};
    if (!lun) return;

    double ui[3][3] = {};
    // The result is not tested, since a singular matrix leaves ui at zero and the report is still
    // printed.
    Invert3(u, ui);
    std::ostream& out = *lun;
    out << "\n => Parameters deduced from the UB matrix \n";
    out << Fmt("(a,3f12.5,4x,3f9.4)", " => Direct     cell dimensions: ", dl[0], dl[1], dl[2], da[0], da[1], da[2])
        << "\n";
    out << Fmt("(a,3f12.8,4x,3f9.4)", " => Reciprocal cell dimensions: ", rl[0], rl[1], rl[2], ra[0], ra[1], ra[2])
        << "\n";
    out << "\n =>               UB-Matrix                                          Inverse of UB-Matrix \n";
    out << "           A*            B*            C*                 X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)\n";
    const char* rows[3] = {"  X", "  Y", "  Z"};
    const char* hkl[3] = {"          H", "          K", "          L"};
    for (int i = 0; i < 3; ++i)
        out << Fmt("(a,3f14.8,a,3f14.8)", rows[i], u[i][0], u[i][1], u[i][2], hkl[i], ui[i][0], ui[i][1], ui[i][2])
            << "\n";
    double axang[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each column of UB is a reciprocal axis in diffractometer coordinates, so dividing by
            // its length gives the cosine to X, Y or Z. A zero-length axis gives cosine 0 and is
            // shown at 90 degrees.
            const double x = rl[j] > 0.0 ? u[i][j] / rl[j] : 0.0;
            // Values above 1, even through rounding, are reported before the clamp hides them.
            if (x > 1.0) out << Fmt("(a,3f12.4)", " Error x >1.0! Values of x,ub,acal: ", x, u[i][j], dl[i]) << "\n";
            axang[i][j] = acosd(std::clamp(x, -1.0, 1.0));
        }
    out << "\n    With all diffractometer angles set to 0, the angles between the \n";
    out << "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...\n";
    const char* lab[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
    for (int i = 0; i < 3; ++i) out << Fmt("(a,3f12.4,a)", lab[i], axang[i][0], axang[i][1], axang[i][2], ")") << "\n";
}

}  // namespace vtlo
