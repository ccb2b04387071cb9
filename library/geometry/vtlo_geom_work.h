// Working helpers of the geometry library (not installed): degree
// trigonometry and small 3x3 products, in double.
#ifndef VTLO_GEOM_WORK_H
#define VTLO_GEOM_WORK_H

#include <cmath>
#include <numbers>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

namespace vtlo::geom_work {

// Angles go in and come out in degrees, Deg converting them around each std call. Vectors and
// matrices hold floats, so products are summed in double and rounded to float once per element,
// while Norm and Dot return the double itself.
inline constexpr double Deg = std::numbers::pi / 180.0;
inline double sind(double a) { return std::sin(a * Deg); }
inline double cosd(double a) { return std::cos(a * Deg); }
inline double tand(double a) { return std::tan(a * Deg); }
inline double asind(double x) { return std::asin(x) / Deg; }
// NaN for x outside [-1, 1], so a cosine that rounding may push to 1.0000001 must be clamped
// first, as Search does.
inline double acosd(double x) { return std::acos(x) / Deg; }
inline double atan2d(double y, double x) { return std::atan2(y, x) / Deg; }

inline Vec3 Mul(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = float(double(m[i][0]) * v[0] + double(m[i][1]) * v[1] + double(m[i][2]) * v[2]);
    return r;
}
// Takes m by columns, giving the transpose times v without building it; for a rotation matrix this
// undoes Mul(m, v).
inline Vec3 Mul_T(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        r[i] = float(double(m[0][i]) * v[0] + double(m[1][i]) * v[1] + double(m[2][i]) * v[2]);
    return r;
}
inline Mat3 Mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += double(a[i][k]) * b[k][j];
            r[i][j] = float(s);
        }
    return r;
}
inline Mat3 Transpose(const Mat3& a) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
    return r;
}
// Squaring in double keeps large floats finite: a component of 1e30 gives 1e60, beyond float's
// range.
inline double Norm(const Vec3& v) { return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]); }
inline double Dot(const Vec3& a, const Vec3& b) { return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]; }

}  // namespace vtlo::geom_work

#endif
