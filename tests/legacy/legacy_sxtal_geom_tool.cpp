// Drives the older diffractometer geometry module for the Python tests. Each
// line of standard input is one command; its output ends with a line "end".
// Matrices are given and printed row by row, reals with 9 significant digits.
//
//   cell u11..u33 [list FILE] [nodirect] [norecip]
//       Cell_From_UB_Matrix; "list FILE" opens FILE on a unit for the
//       listing; prints "direct ..." and "recip ..." for the outputs asked.
//   fold x                      "fold" by steps, "trunc" by truncation
//   z3 z1(3) chi phi            "z3"
//   frame a(3) b(3)             "status", "T", "a", "b"
//   psiref h(3) m(9)            "status", "r1", "r2" (outputs start at 7)
//   chiphi v(3)                 "chi", "phi"
//   bl a b c al be ga           "B" of the cell set up by the cell module
//   dz wave z(3)                "d", "theta", "status"
//   dcell wave h(3) cell(6)     "d", "theta", "status"
//   ubobs B(9) h1 h2 w1 w2      "ub", "status", "w1", "w2"
//   ub2 wave cell(6) h1 h2 omega                "ok", "msg|...|", "ub" (starts at 7)
//   ubplane wave cell(6) uvw(3) h(3) omega      the same and "zone"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "vtlo_diffractometer_geometry.h"
#include "vtlo_units.h"

using namespace vtlo_legacy;

namespace {

void Put(const char* key, const float* v, int n) {
    std::printf("%s", key);
    for (int k = 0; k < n; ++k) std::printf(" %.9g", static_cast<double>(v[k]));
    std::printf("\n");
}

Sxtal_Mat3 Read_Mat(std::istringstream& in) {
    Sxtal_Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> m(i, j);
    return m;
}

void Cell(std::istringstream& in) {
    const Sxtal_Mat3 ub = Read_Mat(in);
    std::optional<int32_t> unit;
    bool want_direct = true, want_recip = true;
    std::string word;
    while (in >> word) {
        if (word == "list") {
            std::string file;
            in >> file;
            int32_t u = 0;
            if (vtlo::Open_Free_Unit(file, vtlo::Unit_Action::Overwrite, u).iostat != 0) {
                std::printf("open failed\n");
                return;
            }
            unit = u;
        } else if (word == "nodirect") {
            want_direct = false;
        } else if (word == "norecip") {
            want_recip = false;
        }
    }
    Sxtal_Cell6 d{}, r{};
    Cell_From_UB_Matrix(ub, unit, want_direct ? &d : nullptr, want_recip ? &r : nullptr);
    if (unit) vtlo::Close_Unit(*unit);
    if (want_direct) Put("direct", d.data(), 6);
    if (want_recip) Put("recip", r.data(), 6);
}

Sxtal_Vec3 Read_Vec(std::istringstream& in) {
    Sxtal_Vec3 v{};
    for (float& x : v) in >> x;
    return v;
}
void Put_Vec(const char* key, const Sxtal_Vec3& v) { Put(key, v.data(), 3); }
void Put_Mat(const char* key, const Sxtal_Mat3& m) {
    float r[9];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[(i - 1) * 3 + j - 1] = m(i, j);
    Put(key, r, 9);
}
void Put_F(const char* key, float x) { Put(key, &x, 1); }
void Put_I(const char* key, int32_t x) { std::printf("%s %d\n", key, x); }
Sxtal_Mat3 Filled(float x) {
    Sxtal_Mat3 m;
    m.e.fill(x);
    return m;
}

LEGACY_CELL_TYPE Read_Cell(std::istringstream& in) {
    Legacy_Cell_Vec3 c{}, a{};
    for (float& x : c) in >> x;
    for (float& x : a) in >> x;
    LEGACY_CELL_TYPE cell;
    Legacy_Set_Crystal_Cell(c, a, cell);
    return cell;
}

void Put_Ub_Result(bool ok, const vtlo::Fixed_String& msg, const Sxtal_Mat3& ub) {
    Put_I("ok", ok ? 1 : 0);
    std::printf("msg |%s| %zu\n", msg.Str().c_str(), msg.Str().size());
    Put_Mat("ub", ub);
}

bool Geometry(const std::string& cmd, std::istringstream& in) {
    if (cmd == "fold") {
        float x = 0;
        in >> x;
        Put_F("fold", Fold_Angle_Degrees(x));
        Put_F("trunc", Fold_Angle_By_Truncation(x));
    } else if (cmd == "z3") {
        const Sxtal_Vec3 z1 = Read_Vec(in);
        float chi = 0, phi = 0;
        in >> chi >> phi;
        Sxtal_Vec3 z3{};
        Z3_From_Z1_Chi_Phi(z1, chi, phi, z3);
        Put_Vec("z3", z3);
    } else if (cmd == "frame") {
        Sxtal_Vec3 a = Read_Vec(in), b = Read_Vec(in);
        Sxtal_Mat3 t = Filled(7);
        int32_t status = 9;
        Orthonormal_Frame_Of_Vectors(a, b, t, status);
        Put_I("status", status);
        Put_Mat("T", t);
        Put_Vec("a", a);
        Put_Vec("b", b);
    } else if (cmd == "psiref") {
        const Sxtal_Vec3 h = Read_Vec(in);
        const Sxtal_Mat3 m = Read_Mat(in);
        Sxtal_Vec3 r1{7, 7, 7}, r2{7, 7, 7};
        int32_t status = 9;
        Psi_Reference_Vectors(h, m, r1, r2, status);
        Put_I("status", status);
        Put_Vec("r1", r1);
        Put_Vec("r2", r2);
    } else if (cmd == "chiphi") {
        float chi = 0, phi = 0;
        Chi_Phi_From_Vector(Read_Vec(in), chi, phi);
        Put_F("chi", chi);
        Put_F("phi", phi);
    } else if (cmd == "bl") {
        const LEGACY_CELL_TYPE cell = Read_Cell(in);
        Sxtal_Mat3 b;
        Busing_Levy_B_Matrix(cell, b);
        Put_Mat("B", b);
    } else if (cmd == "dz" || cmd == "dcell") {
        float wave = 0, d = 7, theta = 7;
        int32_t status = 9;
        in >> wave;
        const Sxtal_Vec3 v = Read_Vec(in);
        if (cmd == "dz") {
            Dspacing_Theta_From_Z(wave, v, d, theta, status);
        } else {
            Sxtal_Cell6 c{};
            for (float& x : c) in >> x;
            Dspacing_Theta_From_Cell(wave, v, c, d, theta, status);
        }
        Put_F("d", d);
        Put_F("theta", theta);
        Put_I("status", status);
    } else if (cmd == "ubobs") {
        const Sxtal_Mat3 b = Read_Mat(in);
        const Sxtal_Vec3 h1 = Read_Vec(in), h2 = Read_Vec(in), w1 = Read_Vec(in), w2 = Read_Vec(in);
        Sxtal_Mat3 ub = Filled(7);
        int32_t status = 9;
        UB_From_Observed_Vectors(b, h1, h2, w1, w2, ub, status);
        Put_Mat("ub", ub);
        Put_I("status", status);
        Put_Vec("w1", w1);
        Put_Vec("w2", w2);
    } else if (cmd == "ub2") {
        float wave = 0, omega = 0;
        in >> wave;
        const LEGACY_CELL_TYPE cell = Read_Cell(in);
        const Sxtal_Vec3 h1 = Read_Vec(in), h2 = Read_Vec(in);
        in >> omega;
        Sxtal_Mat3 ub = Filled(7);
        bool ok = false;
        vtlo::Fixed_String msg{120};
        msg = "stale";
        UB_From_Two_Reflections(wave, cell, h1, h2, omega, ub, ok, msg);
        Put_Ub_Result(ok, msg, ub);
    } else if (cmd == "ubplane") {
        float wave = 0, omega = 0;
        in >> wave;
        const LEGACY_CELL_TYPE cell = Read_Cell(in);
        LEGACY_ZONE_BASIS_TYPE zone;
        for (int32_t& x : zone.uvw) in >> x;
        const Sxtal_Vec3 h = Read_Vec(in);
        in >> omega;
        Sxtal_Mat3 ub = Filled(7);
        bool ok = false;
        vtlo::Fixed_String msg{120};
        msg = "stale";
        UB_From_Reflection_Plane(wave, cell, zone, h, omega, ub, ok, msg);
        Put_Ub_Result(ok, msg, ub);
        std::printf("zone %d %d %d %d %d %d %d %d %d %d\n", zone.layer, zone.uvw[0], zone.uvw[1], zone.uvw[2],
                    zone.vec1[0], zone.vec1[1], zone.vec1[2], zone.vec2[0], zone.vec2[1], zone.vec2[2]);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "cell") Cell(in);
        else if (!Geometry(cmd, in)) std::printf("unknown command %s\n", cmd.c_str());
        std::printf("end\n");
        std::fflush(stdout);
    }
    return 0;
}
