// Drives the older structure-geometry module for the Python tests. Each line
// of standard input is one command; its output ends with a line "end".
// Matrices are given and printed row by row, reals with 9 significant digits;
// "err" prints the error flag after a call that can set it (cleared before).
//
//   ptc m(9) [code]                 Get_PhiTheChi(_Units): "angles", "err"
//   ocp m(9) [code]                 Get_OmegaChiPhi: "angles", "err"
//   axang m(9)                      Get_Rotation_Axis_Angle: "axis", "angle"
//   between a(3) b(3)               Get_Rotation_Between_Vectors: "m", "axis", "angle"
//   xyz a(3)                        Get_Rotation_Matrix_XYZ: "m"
//   zyz a1 a2 a3 [code]             Get_Rotation_Matrix_ZYZ: "m"
//   frame p1(3) p2(3) p0(3) c(9) [code]   Legacy_Angles_From_Matrix: "f", "angles", "err"
//   orth cell(6)                    Cr_Orth_cel of the cell set up in the frame "AC"
//   dist cell(6) su(6) x0 x1 s0 s1  Distance_With_Sigma, derivatives of the frame "AC": "dist"
//   angle cell(6) su(6) x0 x1 x2 s0 s1 s2   Angle_With_Sigma: "angle", "err"
//   torsion cell(6) x1..x4 s1..s4   Torsion_With_Sigma: "torsion", "err"
//   dihedral p1..p4                 Legacy_Torsion_Angle: "angle"
//   stale                           sets the error state (a failure left by an earlier call)
//   psiscan z(3) a ps pe n lo/hi(omega) lo/hi(chi) lo/hi(phi)
//                                   Psi_Scan_Angles_In_Limits: "m", then per step
//                                   "step psi omega chi phi in_limits"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "vtlo_diffractometer_geometry.h"
#include "vtlo_geometry_calc.h"
#include "vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}
void Put_F(const char* key, float x) { Put(key, &x, 1); }
void Put_Mat(const char* key, const Geom_Mat3& m) {
    float r[9];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = m(i, j);
    Put(key, r, 9);
}
void Put_Err() { std::printf("err %d\n", Geom_Calc_Error ? 1 : 0); }

Geom_Vec3 Read_Vec(std::istringstream& in) {
    Geom_Vec3 v{};
    for (float& x : v) in >> x;
    return v;
}
Geom_Mat3 Read_Mat(std::istringstream& in) {
    Geom_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> m(i, j);
    return m;
}
std::optional<std::string> Read_Code(std::istringstream& in) {
    std::string code;
    if (in >> code) return code;
    return std::nullopt;
}
std::optional<std::string_view> View(const std::optional<std::string>& s) {
    if (s) return std::string_view(*s);
    return std::nullopt;
}

LEGACY_CELL_TYPE Read_Cell(std::istringstream& in, bool with_su) {
    Legacy_Cell_Vec3 c = Read_Vec(in), a = Read_Vec(in);
    LEGACY_CELL_TYPE cell;
    if (with_su) {
        Legacy_Cell_Vec3 sc = Read_Vec(in), sa = Read_Vec(in);
        Legacy_Set_Crystal_Cell(c, a, cell, "AC", sc, sa);
    } else {
        Legacy_Set_Crystal_Cell(c, a, cell, "AC");
    }
    return cell;
}

void Run(const std::string& cmd, std::istringstream& in) {
    float a = -999, b = -999, c = -999;
    if (cmd == "ptc" || cmd == "ocp") {
        const Geom_Mat3 m = Read_Mat(in);
        const auto code = Read_Code(in);
        Reset_Geom_Calc_Error();
        if (cmd == "ocp")
            Get_OmegaChiPhi(m, a, b, c, View(code));
        else if (code)
            Get_PhiTheChi_Units(m, a, b, c, View(code));
        else
            Get_PhiTheChi(m, a, b, c);
        const float v[3] = {a, b, c};
        Put("angles", v, 3);
        Put_Err();
    } else if (cmd == "axang") {
        Geom_Vec3 axis{};
        float angle = 0;
        Get_Rotation_Axis_Angle(Read_Mat(in), axis, angle);
        Put("axis", axis.data(), 3);
        Put_F("angle", angle);
    } else if (cmd == "between") {
        const Geom_Vec3 u = Read_Vec(in), v = Read_Vec(in);
        Geom_Mat3 m;
        Geom_Vec3 axis{};
        float angle = 0;
        Get_Rotation_Between_Vectors(u, v, m, &axis, &angle);
        Put_Mat("m", m);
        Put("axis", axis.data(), 3);
        Put_F("angle", angle);
    } else if (cmd == "xyz") {
        Put_Mat("m", Get_Rotation_Matrix_XYZ(Read_Vec(in)));
    } else if (cmd == "zyz") {
        in >> a >> b >> c;
        const auto code = Read_Code(in);
        Put_Mat("m", Get_Rotation_Matrix_ZYZ(a, b, c, View(code)));
    } else if (cmd == "frame") {
        const Geom_Vec3 p1 = Read_Vec(in), p2 = Read_Vec(in), p0 = Read_Vec(in);
        const Geom_Mat3 cm = Read_Mat(in);
        const auto code = Read_Code(in);
        Geom_Mat3 f;
        Reset_Geom_Calc_Error();
        Legacy_Angles_From_Matrix(p1, p2, p0, cm, a, b, c, &f, View(code));
        Put_Mat("f", f);
        const float v[3] = {a, b, c};
        Put("angles", v, 3);
        Put_Err();
    } else if (cmd == "orth") {
        Put_Mat("m", Read_Cell(in, false).Cr_Orth_cel);
    } else if (cmd == "dist" || cmd == "angle") {
        const LEGACY_CELL_TYPE cell = Read_Cell(in, true);
        Legacy_Orth_Derivs d{};
        Get_Deriv_Orth_Cell(cell, d, "A");
        const int n = cmd == "dist" ? 2 : 3;
        Geom_Vec3 x[3], s[3];
        for (int k = 0; k < n; ++k) x[k] = Read_Vec(in);
        for (int k = 0; k < n; ++k) s[k] = Read_Vec(in);
        float value = 0, sig = 0;
        if (n == 2) {
            Distance_With_Sigma(cell, d, x[0], x[1], s[0], s[1], value, sig);
            const float v[2] = {value, sig};
            Put("dist", v, 2);
        } else {
            Angle_With_Sigma(cell, d, x[0], x[1], x[2], s[0], s[1], s[2], value, sig);
            const float v[2] = {value, sig};
            Put("angle", v, 2);
            Put_Err();
        }
    } else if (cmd == "torsion") {
        const LEGACY_CELL_TYPE cell = Read_Cell(in, false);
        Geom_Vec3 x[4], s[4];
        for (auto& p : x) p = Read_Vec(in);
        for (auto& p : s) p = Read_Vec(in);
        float tau = 0, sig = 0;
        Torsion_With_Sigma(cell, x[0], x[1], x[2], x[3], s[0], s[1], s[2], s[3], tau, sig);
        const float v[2] = {tau, sig};
        Put("torsion", v, 2);
        Put_Err();
    } else if (cmd == "dihedral") {
        Geom_Vec3 p[4];
        for (auto& q : p) q = Read_Vec(in);
        Put_F("angle", Legacy_Torsion_Angle(p[0], p[1], p[2], p[3]));
    } else if (cmd == "stale") {
        Geom_Calc_Set_Error("left over");
    } else if (cmd == "psiscan") {
        const Geom_Vec3 z = Read_Vec(in);
        float tilt = 0, ps = 0, pe = 0;
        int32_t n = 0;
        in >> tilt >> ps >> pe >> n;
        vtlo::Col_Matrix<float> limits(2, 3);
        for (int k = 1; k <= 3; ++k) in >> limits(1, k) >> limits(2, k);
        std::vector<float> psi(2, 9.0f), omega(2, 9.0f), chi(2, 9.0f), phi(2, 9.0f);
        std::vector<bool> inside(2, true);
        Geom_Mat3 m;
        std::fflush(stdout);
        Psi_Scan_Angles_In_Limits(z, tilt, ps, pe, n, limits.view(), psi, omega, chi, phi, inside, &m);
        vtlo::Flush_Unit(6);
        Put_Mat("m", m);
        for (std::size_t k = 0; k < psi.size(); ++k) {
            const float v[5] = {psi[k], omega[k], chi[k], phi[k], inside[k] ? 1.0f : 0.0f};
            Put("step", v, 5);
        }
    } else {
        std::printf("unknown %s\n", cmd.c_str());
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        Run(cmd, in);
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
