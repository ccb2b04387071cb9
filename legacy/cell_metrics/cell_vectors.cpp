// Cartesian vectors of direct and reciprocal components, nearest lattice
// vectors and the angles of three directions to the axes.
#include <cmath>
#include <string>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/foundation/vtlo_math_general.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Matrix indices start at 1 and vector indices at 0, hence the shifts. The result is a new vector,
// so one product can feed another.
Legacy_Cell_Vec3 Mul(const Legacy_Cell_Mat3& m, const Legacy_Cell_Vec3& v) {
    Legacy_Cell_Vec3 r{};
    for (int i = 1; i <= 3; ++i) {
        float s = 0.0f;
        for (int j = 1; j <= 3; ++j) s += m(i, j) * v[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = s;
    }
    return r;
}

float Dot(const Legacy_Cell_Vec3& x, const Legacy_Cell_Vec3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// A zero vector comes back unchanged, which avoids dividing by zero.
Legacy_Cell_Vec3 Unit(Legacy_Cell_Vec3 v) {
    const float l = std::sqrt(Dot(v, v));
    if (l > 0.0f)
        for (float& x : v) x = x / l;
    return v;
}

Legacy_Cell_Vec3 Column(const Legacy_Cell_Mat3& m, int j) { return {m(1, j), m(2, j), m(3, j)}; }

}  // namespace

Legacy_Cell_Vec3 Legacy_To_Cartesian(std::string_view code, const Legacy_Cell_Vec3& v, const LEGACY_CELL_TYPE& cell) {
    const std::string_view c = vtlo::Trim_Right(code);
    if (c == "d" || c == "D") return Mul(cell.Cr_Orth_cel, v);
    // GR turns reciprocal components into direct ones, so the matrix of the "d" case then applies.
    // With orthogonal axes and a = 4, (1, 0, 0) becomes 1/16 along a, a length of 4/16 = 1/a.
    if (c == "r" || c == "R") return Mul(cell.Cr_Orth_cel, Mul(cell.GR, v));
    if (c == "bl" || c == "BL") return Mul(cell.BL_M, v);
    if (c == "bld" || c == "BLD") return Mul(cell.BL_M, Mul(cell.GD, v));
    return {0.0f, 0.0f, 0.0f};
}

Legacy_Cell_Vec3 Legacy_To_Cartesian_Unit(std::string_view code, const Legacy_Cell_Vec3& v,
                                          const LEGACY_CELL_TYPE& cell) {
    return Unit(Legacy_To_Cartesian(code, v, cell));
}

void Legacy_Nearest_Lattice_Vector(const Legacy_Cell_Vec3& v, const LEGACY_CELL_TYPE& cell, std::string_view kind,
                                   const int32_t& n, Legacy_Cell_Vec3& near_v, float& dev) {
    near_v = {0.0f, 0.0f, 0.0f};
    dev = 180.0f;
    if (n < 0) return;
    const bool direct = Legacy_Upper_Case(kind).find('D') != std::string::npos;
    const char* code = direct ? "D" : "R";
    // Opposite vectors lie on one line, so i needs no negative values; folding the angle below
    // covers the other sense.
    for (int32_t i = 0; i <= n; ++i)
        for (int32_t j = -n; j <= n; ++j)
            for (int32_t k = -n; k <= n; ++k) {
                const Legacy_Cell_Vec3 t{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)};
                const Legacy_Cell_Vec3 w = Legacy_To_Cartesian_Unit(code, t, cell);
                // Only w is normalised, so v must already have unit length. The triple (0, 0, 0)
                // gives a zero product and scores 90; with n = 0 it is the sole candidate.
                const float a = Legacy_Acosd_Sp(Dot(w, v));
                const float af = a <= 90.0f ? a : 180.0f - a;
                // For a = 170 the score is 10 and -t is stored. Common factors stay: with n = 2
                // and v along b, (0, -2, 0) is met before (0, -1, 0) and is stored as (0, 2, 0).
                if (af < dev) {
                    dev = af;
                    near_v = a <= 90.0f ? t : Legacy_Cell_Vec3{-t[0], -t[1], -t[2]};
                }
            }
}

void Legacy_Set_Axes_Angles(LEGACY_AXES_TYPE& rec, const LEGACY_CELL_TYPE& cell, const int32_t& n) {
    // Columns of rec.axes must be unit vectors: their components, and the dot products below, are
    // used directly as cosines.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) rec.xyz_ang(j, i) = Legacy_Acosd_Sp(rec.axes(j, i));
    for (int b = 1; b <= 3; ++b) {
        Legacy_Cell_Vec3 e{0.0f, 0.0f, 0.0f};
        e[static_cast<std::size_t>(b - 1)] = 1.0f;
        const Legacy_Cell_Vec3 d = Legacy_To_Cartesian_Unit("D", e, cell);
        const Legacy_Cell_Vec3 r = Legacy_To_Cartesian_Unit("R", e, cell);
        for (int i = 1; i <= 3; ++i) {
            const Legacy_Cell_Vec3 x = Column(rec.axes, i);
            rec.abc_ang(b, i) = Legacy_Acosd_Sp(Dot(d, x));
            rec.rcp_ang(b, i) = Legacy_Acosd_Sp(Dot(r, x));
        }
    }
    for (int i = 1; i <= 3; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const Legacy_Cell_Vec3 x = Column(rec.axes, i);
        // Direct vectors go to rows 3 to 5, reciprocal ones to rows 0 to 2.
        Legacy_Nearest_Lattice_Vector(x, cell, "D", n, rec.near_vec[3 + k], rec.near_dev[3 + k]);
        Legacy_Nearest_Lattice_Vector(x, cell, "R", n, rec.near_vec[k], rec.near_dev[k]);
    }
}

// The axes, angle tables and nearest vectors keep their previous contents.
void Legacy_Init_Axes_Record(LEGACY_AXES_TYPE& rec) {
    rec.counts = {0, 0, 0};
    rec.code.Clear();
    rec.title.Clear();
    rec.block1.fill(0.0f);
    rec.block2.fill(0.0f);
    rec.comment.Clear();
}

}  // namespace vtlo_legacy
