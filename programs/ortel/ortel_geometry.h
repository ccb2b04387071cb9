// Ortel: crystal and orientation matrices, and the angle and detector-position
// routines of the point and area detectors.
//
// Conventions. Phi(a) and Omega(a) rotate about z with rows (c, s, 0),
// (-s, c, 0), (0, 0, 1); X(chi) about y with rows (c, 0, s), (0, 1, 0),
// (-s, 0, c). A lab vector is Omega X Phi times a phi-axis vector. The lab
// frame has y along the beam, z up; a ray at horizontal angle gamma and
// elevation nu has direction (sin g cos n, cos g cos n, sin n), and the
// scattering vector (units of 1/lambda) is that minus (0, 1, 0).
// Angles handed between routines are radians; cell angles degrees. All
// arithmetic is float. Status codes (AngleStatus) are described by routine;
// nothing prints and nothing is thrown.
#pragma once

#include <array>
#include <cstdint>

#include "programs/ortel/ortel_state.h"

namespace vtlo {

inline constexpr float Ortel_Pi = 3.1415927f;
inline constexpr float Ortel_Two_Pi = 6.2831855f;

Ortel_Vec3 Ortel_Mul(const Ortel_Mat3& m, const Ortel_Vec3& v);
Ortel_Vec3 Ortel_Mul_T(const Ortel_Mat3& m, const Ortel_Vec3& v);  // transpose of m times v
Ortel_Mat3 Ortel_Mul(const Ortel_Mat3& a, const Ortel_Mat3& b);
Ortel_Vec3 Ortel_Cross(const Ortel_Vec3& a, const Ortel_Vec3& b);
float Ortel_Norm(const Ortel_Vec3& a);
Ortel_Mat3 Ortel_Phi(float a);  // also Omega
Ortel_Mat3 Ortel_Chi(float a);

// ---- Crystal and orientation matrices ----
// Fills CellTrig, CellVolume, ReciprocalCell, ReciprocalTrig from Cell; an
// angle within 1e-4 degree of 90 has sine 1 and cosine 0 exactly.
void Set_Reciprocal_Cell(Ortel_Job& s);
// The Busing-Levy B from the reciprocal cell (and the direct alpha).
void Set_B_Matrix(const Ortel_Job& s, Ortel_Mat3& b);
// Columns t1 = p/|p|, t2 = t3 x t1, t3 = p x q/|p x q| (zero columns when a
// length is not positive).
Ortel_Mat3 Orthonormal_Triad(const Ortel_Vec3& p, const Ortel_Vec3& q);
// UMatrix = Tphi(u1, u2) Tc(B h1, B h2)^T, UB = U B (B = BMatrix).
void Set_UB_From_Pair(Ortel_Job& s, const std::array<float, 6>& h, const std::array<float, 6>& u);
// Turns u1 and u2 by the three angles (degrees) about t1, t3, t2 of their
// incoming triad, with second-order rotations (cos d = 1 - d^2/2, sin d = d).
void Rotate_Orienting_Pair(std::array<float, 6>& u, const std::array<float, 3>& angles);

// ---- Point detectors ----
// Setting (2theta, omega, chi, phi) of h. mode_status in: 1 nearest to obs
// (zero offsets of geometry 3 applied), else bisecting; out: 0 found, 1
// outside the Ewald sphere, 2 scattering vector shorter than 1e-6.
void Four_Circle_Setting(const Ortel_Job& s, const Ortel_Vec3& h, int32_t sign, const std::array<float, 4>& obs,
                         std::array<float, 4>& setting, float& psi, int32_t& mode_status);
// Normal-beam setting; sign 0 becomes 1. flag_status in: non-zero adds the
// zero offsets; out: 0 found, 2 Ewald sphere, 3 blind spot nu, 4 blind spot
// gamma, 5 null vector.
void Normal_Beam_Setting(const Ortel_Job& s, const Ortel_Vec3& h, int32_t& sign, float& gamma, float& omega,
                         float& nu, float& theta, int32_t& flag_status);
// Equivalent bisecting setting of a normal-beam one (degrees in and out when
// degrees is set; non-numbers for impossible cases).
void NB_To_Four_Circle(float& two_theta, float& theta, float& chi, float& phi, float& gamma, float& omega,
                       float& nu, bool degrees);

// ---- Area detectors ----
// Angles and detector position of h for the setting values (gamma0, chi,
// phi) or (gamma0, nu0, -); sign 0 becomes 1. status: 0, 2 Ewald sphere, 3
// blind spot nu, 4 blind spot gamma, 5 null indices.
void Area_Detector_Setting(const Ortel_Job& s, const Ortel_Vec3& h, const Ortel_Vec3& setting, int32_t& sign,
                           float& x, float& y, float& z, float& gamma, float& omega, float& nu, float& theta,
                           int32_t& status);
void Detector_Position_4C(const Ortel_Job& s, const Ortel_Vec3& setting, float gamma, float omega, float nu,
                          float& x, float& y, float& z);
void Detector_Angles_4C(const Ortel_Job& s, float x, float y, float z, float gamma0, float& gamma, float& omega,
                        float& nu, float& theta);
void Convert_Detector_4C(const Ortel_Job& s, int32_t direction, float& x, float& y, float& z,
                         const Ortel_Vec3& setting, float& gamma, float& omega, float& nu, float& theta);
void Detector_Position_NB(const Ortel_Job& s, const Ortel_Vec3& setting, float gamma, float omega, float nu,
                          float& x, float& y, float& z);
void Detector_Angles_NB(const Ortel_Job& s, float x, float y, float z, float gamma0, float nu0, float& gamma,
                        float& omega, float& nu, float& theta);
void Convert_Detector_NB(const Ortel_Job& s, int32_t direction, float& x, float& y, float& z,
                         const Ortel_Vec3& setting, float& gamma, float& omega, float& nu, float& theta);

}  // namespace vtlo
