// Tunor's crystal model.
#include "programs/tunor/tunor_crystal.h"

#include <cmath>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "programs/tunor/tunor_records.h"
#include "runtime/vtlo_format.h"

namespace vtlo {

namespace {

// Turns UB matrices into orienting angles at set-up and rebuilds UB matrices from the state vector
// during the fit. Init_UB_Matrices runs Setup_Phase phase by phase: the inverse B of the cell
// implied by twin 1 is taken off each UB, the remaining rotation gives angles in radians, and UB
// is stored again with the job's cell. Build_Cells_And_UB goes the other way, from cells and
// angles in degrees in Tunor_State to Tunor_Twin_UB. Both build cells through Make_Cell, which
// clears the shared Lib_Error, so a message must be copied before the next cell is made.
float To_Radians(float angle, const std::optional<std::string>& mode) {
    // The mask clears bit 0x20, so 'd' (0x64) compares as 'D' (0x44). A missing or empty mode
    // means radians.
    if (mode && !mode->empty() && ((*mode)[0] & 0xDF) == 'D') return static_cast<float>(double(angle) * M_PI / 180.0);
    return angle;
}

// The error record is cleared first because success is judged from ierr afterwards; an error left
// by an earlier call must not refuse a good cell.
bool Make_Cell(const std::array<float, 6>& c, CELL_G_TYPE& cell) {
    Clear_Error();
    SET_CRYSTAL_CELL(Vec3{c[0], c[1], c[2]}, Vec3{c[3], c[4], c[5]}, cell);
    return Lib_Error.ierr <= 0;
}

void Copy_Library_Error() {
    Tunor_Error.set(std::string(Trim_Right(Lib_Error.msg)), Lib_Error.ierr);
}

// A proper rotation: U^T U = I within 1e-3 and det U > 0.
bool Proper_Rotation(const Mat3& u) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(u[k][i]) * u[k][j];
            if (std::fabs(s - (i == j ? 1.0 : 0.0)) > 1.0e-3) return false;
        }
    // Orthogonality alone lets a mirror through: diag(1, 1, -1) passes the loop above but has
    // determinant -1.
    const double det = double(u[0][0]) * (double(u[1][1]) * u[2][2] - double(u[1][2]) * u[2][1]) -
                       double(u[0][1]) * (double(u[1][0]) * u[2][2] - double(u[1][2]) * u[2][0]) +
                       double(u[0][2]) * (double(u[1][0]) * u[2][1] - double(u[1][1]) * u[2][0]);
    return det > 0.0;
}

// Steps of the set-up for phase p; false on a failure (stop: the library's
// error left in Lib_Error when copy is false).
bool Setup_Phase(int32_t p, bool copy_error) {
    Tunor_Phase& ph = Tunor_Phases[p - 1];
    std::array<float, 6> dcel{};
    Set_Epsilon(1.0e-10f);
    Write_UB_Info(ph.ub[0], nullptr, &dcel);
    Set_Epsilon();
    CELL_G_TYPE implied;
    if (!Make_Cell(dcel, implied)) {
        if (copy_error) Copy_Library_Error();
        return false;
    }
    const Mat3 b = Get_B_Matrix_BL(implied);
    Mat3 bi{};
    Clear_Error();
    // Must be ready before the loop, which overwrites ub[0]; every twin is divided by the B that
    // twin 1's original UB implies.
    Inverse_Matrix3_Scaled(Mat_View<const float>(b), Mat_View<float>(bi));
    for (int t = 1; t <= ph.ntwin; ++t) {
        const Mat3 u = Mat_Mul(ph.ub[t - 1], bi);
        if (copy_error && !Proper_Rotation(u)) {
            std::string rows;
            for (int r = 0; r < 3; ++r)
                rows += (r ? ", " : "") + Fmt_Short(ph.ub[t - 1][r][0]) + " " + Fmt_Short(ph.ub[t - 1][r][1]) + " " +
                        Fmt_Short(ph.ub[t - 1][r][2]);
            Tunor_Error.set("Error! The UB matrix of twin " + std::to_string(t) + " of phase " + std::to_string(p) +
                            " is not a rotation times the B matrix of its cell (left-handed or not orthogonal): " +
                            rows + " in the PHASE block of " + Tunor_Job_Text.file_name);
            return false;
        }
        const Vec3 a = Get_Orienting_Angles(u);
        ph.ang[0][t - 1] = a[0];
        ph.ang[1][t - 1] = a[1];
        ph.ang[2][t - 1] = a[2];
        CELL_G_TYPE own;
        if (!Make_Cell(ph.cell, own)) {
            if (copy_error) Copy_Library_Error();
            return false;
        }
        // Replaced in place, keeping the rotation and changing only the cell. A failure at a later
        // twin leaves the earlier ones already rewritten.
        ph.ub[t - 1] = Mat_Mul(u, Get_B_Matrix_BL(own));
    }
    return true;
}

}  // namespace

Mat3 Rotation_X(float angle, std::optional<std::string> mode) {
    const float a = To_Radians(angle, mode);
    const float c = std::cos(a), s = std::sin(a);
    return Mat3{{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Mat3 Rotation_Y(float angle, std::optional<std::string> mode) {
    const float a = To_Radians(angle, mode);
    const float c = std::cos(a), s = std::sin(a);
    return Mat3{{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

Mat3 Rotation_Z(float angle, std::optional<std::string> mode) {
    const float a = To_Radians(angle, mode);
    const float c = std::cos(a), s = std::sin(a);
    return Mat3{{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

// Peels the rotations off from the left. The first column of U is (cos phiz cos phiy, sin phiz cos
// phiy, -sin phiy), so its upper two elements give phiz; undoing Rz leaves Ry Rx, which gives phiy
// between -90 and 90 degrees, and undoing Ry leaves Rx. At phiy = +-90 degrees, phix and phiz are
// no longer separately determined.
Vec3 Get_Orienting_Angles(const Mat3& u) {
    const float phiz = std::atan2(u[1][0], u[0][0]);
    const Mat3 m = Mat_Mul(Rotation_Z(-phiz), u);
    const float phiy = -std::atan2(m[2][0], m[0][0]);
    const Mat3 m2 = Mat_Mul(Rotation_Y(-phiy), m);
    const float phix = std::atan2(m2[2][1], m2[1][1]);
    return Vec3{phix, phiy, phiz};
}

Mat3 Euler_ZYZ_Matrix(float a1, float a2, float a3, std::optional<std::string> mode) {
    return Mat_Mul(Rotation_Z(a1, mode), Mat_Mul(Rotation_Y(a2, mode), Rotation_Z(a3, mode)));
}

Mat3 Rotation_XYZ(float a1, float a2, float a3) {
    return Mat_Mul(Rotation_X(a1, "D"), Mat_Mul(Rotation_Y(a2, "D"), Rotation_Z(a3, "D")));
}

Mat3 Rotation_From_Vectors(const Vec3& a, const Vec3& b, Vec3* axis, float* angle) {
    // Zeroed first, so the early return for parallel vectors hands back a zero axis and angle.
    if (axis) *axis = Vec3{0.0f, 0.0f, 0.0f};
    if (angle) *angle = 0.0f;
    auto largest = [](const Vec3& v) {
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(v[i]) > std::fabs(v[k])) k = i;
        return k;
    };
    const int ia = largest(a), ib = largest(b);
    bool parallel = false;
    if (ia == ib) {
        if (std::fabs(b[ib]) <= 1.0e-5f) {
            parallel = true;
        } else {
            parallel = true;
            // Scales b to match a in their shared largest component and compares the rest: a = (0,
            // 0, 2) and b = (0, 0, 5) give b * 2 / 5 = (0, 0, 2), no difference, hence parallel.
            for (int i = 0; i < 3; ++i)
                if (std::fabs(a[i] - b[i] * a[ia] / b[ib]) > 1.0e-5f) parallel = false;
        }
    }
    if (parallel) {
        const float s = a[ia] * b[ib] >= 0.0f ? 1.0f : -1.0f;
        return Mat3{{{s, 0.0f, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 0.0f, s}}};
    }
    const Vec3 ax = Cross_Product_R(a, b);
    const float na = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const float nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    float c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb);
    // Rounding can carry the cosine just past 1, where acos returns NaN.
    c = std::max(-1.0f, std::min(1.0f, c));
    const float ang = static_cast<float>(std::acos(double(c)) * 180.0 / M_PI);
    if (axis) *axis = ax;
    if (angle) *angle = ang;
    return Rot_Matrix_Axis(ax, ang);
}

void Init_UB_Matrices() {
    Both(" => Initializing UB-matrices");
    auto not_given = [] { Tunor_Error.set("Error! Initial orientations from reflections not implemented yet"); };
    if (Tunor_Nphases >= 1 && !Tunor_Phases[0].ub_given) return not_given();
    for (int p = 1; p <= Tunor_Nphases; ++p) {
        if (!Setup_Phase(p, true)) return;
        // Index p is the phase after the one just set up, so phases ahead of one without a UB are
        // already converted when the error is set.
        if (p < Tunor_Nphases && !Tunor_Phases[p].ub_given) return not_given();
    }
    Both("  Ok\n");
}

void Init_UB_Matrices_Phase(int32_t p) {
    if (p < 1 || p > Tunor_Nphases) return;
    Setup_Phase(p, false);
}

int32_t Build_Cells_And_UB() {
    const std::vector<float>& v = Tunor_State.value;
    // Each phase takes 6 cell values, 3 nkv values skipped here, then 3 angles per twin, starting
    // at index 6. With nkv = 1 and two twins, the cell is at 6 to 11, the angles at 15 to 20, and
    // the next phase starts at 21.
    std::size_t i = 6;
    int32_t refused = 0;
    for (int p = 1; p <= Tunor_Nphases; ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p - 1];
        // A vector too short for this phase ends the walk; its matrices and the later ones stay as
        // they were, and this is not reported as a refusal.
        if (v.size() < i + 6 + 3 * ph.nkv + 3 * ph.ntwin) break;
        std::array<float, 6> c;
        for (int k = 0; k < 6; ++k) c[k] = v[i + k];
        CELL_G_TYPE cell;
        const bool good = Make_Cell(c, cell);
        if (!good && refused == 0) refused = p;
        const Mat3 b = Get_B_Matrix_BL(cell);
        i += 6 + 3 * ph.nkv;
        for (int t = 1; t <= ph.ntwin; ++t) {
            const float phix = v[i], phiy = v[i + 1], phiz = v[i + 2];
            i += 3;
            // Skips only after i has moved on, so the next twin and phase still read their own
            // values.
            if (!good) continue;
            const Mat3 tm = Mat_Mul(Rotation_Y(phiy, "d"), Rotation_X(phix, "d"));
            const Mat3 u = Mat_Mul(Rotation_Z(phiz, "d"), tm);
            Tunor_Twin_UB[p - 1][t - 1] = Mat_Mul(u, b);
        }
    }
    if (refused != 0) {
        // Make_Cell of later phases may have cleared the record: report the refused one.
        const std::vector<float>& vv = Tunor_State.value;
        // Repeats the stride of the main loop; a change to the state layout must be made in both
        // places.
        std::size_t j = 6;
        for (int p = 1; p < refused; ++p) j += 6 + 3 * Tunor_Phases[p - 1].nkv + 3 * Tunor_Phases[p - 1].ntwin;
        std::array<float, 6> c;
        for (int k = 0; k < 6; ++k) c[k] = vv[j + k];
        CELL_G_TYPE cell;
        // Run again only for its side effect, leaving this cell's message in Lib_Error for the
        // caller.
        Make_Cell(c, cell);
    }
    return refused;
}

}  // namespace vtlo
