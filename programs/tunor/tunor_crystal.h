// Tunor's crystal model: orienting angles from the job's UB matrices, and
// the cells and UB matrices of every twin rebuilt from the state vector.
//
// Orientation: U = Rz(phiz) Ry(phiy) Rx(phix), UB = U B with B the
// Busing-Levy matrix of the phase's cell. Failures go to Tunor_Error.
#pragma once

#include <optional>
#include <string>

#include "reflections/vtlo_metrics.h"

namespace vtlo {

// Orienting angles of every twin from its UB (the cell implied by twin 1's
// UB separates U from UB), and the stored UB rebuilt with the job's cell.
void Init_UB_Matrices();
// The same for one phase, without the progress line, the UB test and the
// copy of the library error (no caller).
void Init_UB_Matrices_Phase(int32_t p);
// Tunor_Twin_UB of every twin from the state vector. A trial cell that
// SET_CRYSTAL_CELL refuses leaves its phase's matrices as they were; the
// return value is then the refused phase's number (0 when every cell is
// good) and Lib_Error holds the library's message.
int32_t Build_Cells_And_UB();

// Rotation matrices about x, y and z; degrees when mode begins with "D" or
// "d", radians otherwise.
Mat3 Rotation_X(float angle, std::optional<std::string> mode = std::nullopt);
Mat3 Rotation_Y(float angle, std::optional<std::string> mode = std::nullopt);
Mat3 Rotation_Z(float angle, std::optional<std::string> mode = std::nullopt);
// phix, phiy, phiz (radians) of a rotation U = Rz Ry Rx (no caller).
Vec3 Get_Orienting_Angles(const Mat3& u);
// Rz(a1) Ry(a2) Rz(a3) (no caller).
Mat3 Euler_ZYZ_Matrix(float a1, float a2, float a3, std::optional<std::string> mode = std::nullopt);
// Rx(a1) Ry(a2) Rz(a3), angles in degrees (no caller).
Mat3 Rotation_XYZ(float a1, float a2, float a3);
// The rotation turning the direction of a onto that of b, with its axis and
// angle (degrees) (no caller).
Mat3 Rotation_From_Vectors(const Vec3& a, const Vec3& b, Vec3* axis = nullptr, float* angle = nullptr);

// a b in 4-byte reals, each element summed over k = 1, 2, 3 in turn (inline:
// the predictions form two products for every reflection of every evaluation).
inline Mat3 Mat_Mul(const Mat3& a, const Mat3& b) {
    Mat3 c{};
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
#pragma GCC unroll 3
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            c[i][j] = s;
        }
    return c;
}

}  // namespace vtlo
