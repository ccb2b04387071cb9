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
//   instr ttmin ttmax chimax geom wave ub(9)    the current instrument's motor
//                               limits and geometry, the current orientation
//   bis wave z(3)               "angles" 2theta omega chi phi, "status"
//   hkl h(3) [wave W] [ub M(9)] [mode N]        the same; angles start at 7
//   fixnu wave z(3) nu          "angles" chi phi gamma omega, "status"
//   nbz3 wave v(3)              "angles" gamma omega nu, "status"
//   det D width height cols rows type [ox oy oz]   the detector block
//   p2a gammaD column row       "out" gamma nu x z, "status" (outputs start at 7)
//   a2p gammaD gamma nu         "out" x z column row, "status"
//   ccp2a gamma column row      "out" gamma nu, "status"
//   cca2p nu                    "out" column row, "status"
//   z1z3 v(3) chi phi           "z1"
//   z1fc wave 2theta omega chi phi              "z1"
//   z1pix wave i j gamma omega chi phi          "z1"
//   numor TYPE phi chi omega gamma rows cols t(rows x cols, column by column)
//                               the numor of later z1num calls
//   z1num i j k                 "z1" (at Current_Orient's wavelength)
//   wgn z4(3)                   "out" wave gamma nu, "status" (0 before)
//   b2nb 2theta omega chi phi   "out" gamma omega nu, "status" (the code)
//   nb2b gamma omega nu         "out" 2theta omega chi phi
//   nbvec NAME args             "z": z4gn wave gamma nu; z1nb wave gamma omega nu;
//                               z1z4nb|z4z1nb v(3) omega; z1z4eu|z4z1eu v(3) omega chi phi;
//                               z1eq wave gamma omega chi phi; z1eud wave chi phi gamma omega nu
//   tofset 9 reals, 2 integers  the time-of-flight block
//   tof code gaD wave nu gamma | tof code gaD pixel_x time pixel_z
//                               "out" wave nu gamma x z pixel_x time pixel_z, "status" (failed)
//   nbz1 wave z1(3) chi phi     "angles" gamma omega nu, "status"
//   nbub wave ub(9) h(3) side [off x y z] [nusign n]   "angles", "status", "side"
//   normv v(3)                  "v", "status"
//   rotm a                      "phi", "x", "chi" matrices
//   psiang h(3) z1(3) psi ub(9) omega chi phi   "angles" omega chi phi, "status"
//   angpsi h(3) z1(3) omega chi phi ub(9)       "psi", "status"
//   horiz wave z1(3) ub(9) uvw(3)   "angles" psi chi phi gamma omega nu, "status", "uvw"
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/geometry/vtlo_diffractometer_geometry.h"
#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"
#include "legacy/runtime/vtlo_units.h"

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

SXTAL_NUMOR_TYPE The_Numor;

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
    } else if (cmd == "instr") {
        float ttmin = 0, ttmax = 0, chimax = 0, wave = 0;
        int32_t geom = 0;
        in >> ttmin >> ttmax >> chimax >> geom >> wave;
        const Sxtal_Mat3 ub = Read_Mat(in);
        Current_Instrm.ang_limits(1, 1) = ttmin;
        Current_Instrm.ang_limits(1, 2) = ttmax;
        Current_Instrm.ang_limits(3, 1) = -chimax;
        Current_Instrm.ang_limits(3, 2) = chimax;
        Current_Instrm.igeom = geom;
        Legacy_Set_Current_Orient(wave, ub);
    } else if (cmd == "bis") {
        float wave = 0, a[4] = {7, 7, 7, 7};
        int32_t status = 9;
        in >> wave;
        const Sxtal_Vec3 z = Read_Vec(in);
        Bisecting_Angles_From_Z1(wave, z, a[0], a[1], a[2], a[3], status);
        Put("angles", a, 4);
        Put_I("status", status);
    } else if (cmd == "hkl") {
        const Sxtal_Vec3 h = Read_Vec(in);
        std::optional<float> wave;
        std::optional<int32_t> mode;
        std::optional<Sxtal_Mat3> ub;
        std::string word;
        while (in >> word) {
            if (word == "wave") {
                float w = 0;
                in >> w;
                wave = w;
            } else if (word == "ub") {
                ub = Read_Mat(in);
            } else if (word == "mode") {
                int32_t m = 0;
                in >> m;
                mode = m;
            }
        }
        float a[4] = {7, 7, 7, 7};
        int32_t status = 9;
        Four_Circle_Angles_From_Hkl(h, a[0], a[1], a[2], a[3], status, wave, ub ? &*ub : nullptr, mode);
        Put("angles", a, 4);
        Put_I("status", status);
    } else if (cmd == "fixnu") {
        float wave = 0, nu = 0, a[4] = {7, 7, 7, 7};
        int32_t status = 9;
        in >> wave;
        const Sxtal_Vec3 z = Read_Vec(in);
        in >> nu;
        Four_Circle_Angles_Fixed_Nu(wave, z, nu, a[0], a[1], a[2], a[3], status);
        Put("angles", a, 4);
        Put_I("status", status);
    } else if (cmd == "nbz3") {
        float wave = 0, a[3] = {7, 7, 7};
        int32_t status = 9;
        in >> wave;
        const Sxtal_Vec3 v = Read_Vec(in);
        Normal_Beam_Angles_From_Z3(wave, v, a[0], a[1], a[2], status);
        Put("angles", a, 3);
        Put_I("status", status);
    } else if (cmd == "det") {
        float d = 0, w = 0, h = 0;
        int32_t cols = 0, rows = 0, type = 0;
        in >> d >> w >> h >> cols >> rows >> type;
        Set_Detector_Block(d, w, h, cols, rows, type);
        float o[3] = {0, 0, 0};
        if (in >> o[0] >> o[1] >> o[2]) {
            Det_Offset_X = o[0];
            Det_Offset_Y = o[1];
            Det_Offset_Z = o[2];
        }
    } else if (cmd == "p2a" || cmd == "a2p") {
        float gd = 0, a = 0, b = 0;
        in >> gd >> a >> b;
        float gamma = 7, nu = 7, x = 7, z = 7, col = 7, row = 7;
        int32_t status = 9;
        if (cmd == "p2a") {
            col = a;
            row = b;
            Convert_Pixel_Angles(0, gd, gamma, nu, x, z, col, row, status);
            const float o[4] = {gamma, nu, x, z};
            Put("out", o, 4);
        } else {
            gamma = a;
            nu = b;
            Convert_Pixel_Angles(-1, gd, gamma, nu, x, z, col, row, status);
            const float o[4] = {x, z, col, row};
            Put("out", o, 4);
        }
        Put_I("status", status);
    } else if (cmd == "ccp2a") {
        float gamma = 0, nu = 7, col = 0, row = 0;
        int32_t status = 9;
        in >> gamma >> col >> row;
        Convert_Pixel_Nu_Central_Column(1, gamma, nu, col, row, status);
        const float o[2] = {gamma, nu};
        Put("out", o, 2);
        Put_I("status", status);
    } else if (cmd == "cca2p") {
        float gamma = 7, nu = 0, col = 7, row = 7;
        int32_t status = 9;
        in >> nu;
        Convert_Pixel_Nu_Central_Column(-1, gamma, nu, col, row, status);
        const float o[2] = {col, row};
        Put("out", o, 2);
        Put_I("status", status);
    } else if (cmd == "z1z3") {
        const Sxtal_Vec3 v = Read_Vec(in);
        float chi = 0, phi = 0;
        in >> chi >> phi;
        Sxtal_Vec3 z1{7, 7, 7};
        Z1_From_Z3_Chi_Phi(v, chi, phi, z1);
        Put_Vec("z1", z1);
    } else if (cmd == "z1fc") {
        float a[5] = {};
        for (float& x : a) in >> x;
        Sxtal_Vec3 z1{7, 7, 7};
        Z1_From_Four_Circle_Angles(a[0], a[1], a[2], a[3], a[4], z1);
        Put_Vec("z1", z1);
    } else if (cmd == "z1pix") {
        float wave = 0, g = 0, o = 0, c = 0, p = 0;
        int32_t i = 0, j = 0;
        in >> wave >> i >> j >> g >> o >> c >> p;
        Sxtal_Vec3 z1{7, 7, 7};
        Z1_From_Pixel_Angles(wave, i, j, g, o, c, p, z1);
        Put_Vec("z1", z1);
    } else if (cmd == "numor") {
        std::string type;
        int32_t rows = 0, cols = 0;
        in >> type;
        for (int k = 0; k < 4; ++k) in >> The_Numor.angles[static_cast<std::size_t>(k)];
        in >> rows >> cols;
        The_Numor.scantype = type == "-" ? "" : type;
        The_Numor.tmc_ang = vtlo::Col_Matrix<float>(rows, cols);
        for (int c = 1; c <= cols; ++c)
            for (int r = 1; r <= rows; ++r) in >> The_Numor.tmc_ang(r, c);
    } else if (cmd == "z1num") {
        int32_t i = 0, j = 0, k = 0;
        in >> i >> j >> k;
        Sxtal_Vec3 z1{7, 7, 7};
        Z1_From_Numor_Pixel(i, j, k, The_Numor, z1);
        Put_Vec("z1", z1);
    } else if (cmd == "wgn") {
        const Sxtal_Vec3 z4 = Read_Vec(in);
        float o[3] = {7, 7, 7};
        int32_t status = 0;
        Wave_Gamma_Nu_From_Z4(z4, o[0], o[1], o[2], status);
        Put("out", o, 3);
        Put_I("status", status);
    } else if (cmd == "b2nb") {
        std::array<float, 4> fc{};
        for (float& x : fc) in >> x;
        std::array<float, 3> nb{7, 7, 7};
        int32_t code = 9;
        Bisecting_To_Normal_Beam(fc, nb, code);
        Put("out", nb.data(), 3);
        Put_I("status", code);
    } else if (cmd == "nb2b") {
        std::array<float, 3> nb{};
        for (float& x : nb) in >> x;
        std::array<float, 4> fc{7, 7, 7, 7};
        Normal_Beam_To_Bisecting(nb, fc);
        Put("out", fc.data(), 4);
    } else if (cmd == "nbvec") {
        // nbvec NAME args...: the eight vector routines
        std::string name;
        in >> name;
        Sxtal_Vec3 out{7, 7, 7};
        float a[6] = {};
        if (name == "z4gn") {
            for (int k = 0; k < 3; ++k) in >> a[k];
            Z4_From_Gamma_Nu(a[0], a[1], a[2], out);
        } else if (name == "z1nb") {
            for (int k = 0; k < 4; ++k) in >> a[k];
            Z1_From_Normal_Beam(a[0], a[1], a[2], a[3], out);
        } else if (name == "z1z4nb" || name == "z4z1nb") {
            const Sxtal_Vec3 v = Read_Vec(in);
            in >> a[0];
            if (name == "z1z4nb") Z1_From_Z4_Normal_Beam(v, a[0], out);
            else Z4_From_Z1_Normal_Beam(v, a[0], out);
        } else if (name == "z1z4eu" || name == "z4z1eu") {
            const Sxtal_Vec3 v = Read_Vec(in);
            for (int k = 0; k < 3; ++k) in >> a[k];
            if (name == "z1z4eu") Z1_From_Z4_Eulerian(v, a[0], a[1], a[2], out);
            else Z4_From_Z1_Eulerian(v, a[0], a[1], a[2], out);
        } else if (name == "z1eq") {
            for (int k = 0; k < 5; ++k) in >> a[k];
            Z1_From_Equatorial_Angles(a[0], a[1], a[2], a[3], a[4], out);
        } else if (name == "z1eud") {
            for (int k = 0; k < 6; ++k) in >> a[k];
            Z1_From_Eulerian_Detector(a[0], a[1], a[2], a[3], a[4], a[5], out);
        }
        Put_Vec("z", out);
    } else if (cmd == "tofset") {
        float f[9] = {};
        int32_t nx = 0, nz = 0;
        for (float& x : f) in >> x;
        in >> nx >> nz;
        Set_TOF_Detector_Block(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], nx, nz);
    } else if (cmd == "tof") {
        // tof CODE gaD then wave nu gamma (code < 0) or pixel_x time pixel_z
        int32_t code = 0;
        float gad = 0, wave = 7, nu = 7, gamma = 7, x = 7, z = 7, px = 7, time = 7, pz = 7;
        in >> code >> gad;
        if (code < 0) in >> wave >> nu >> gamma;
        else in >> px >> time >> pz;
        bool failed = false;
        TOF_Detector_Convert(code, gad, wave, nu, gamma, x, z, px, time, pz, failed);
        const float o[8] = {wave, nu, gamma, x, z, px, time, pz};
        Put("out", o, 8);
        Put_I("status", failed ? 1 : 0);
    } else if (cmd == "nbz1") {
        float wave = 0, chi = 0, phi = 0, a[3] = {7, 7, 7};
        int32_t status = 9;
        in >> wave;
        const Sxtal_Vec3 z1 = Read_Vec(in);
        in >> chi >> phi;
        Normal_Beam_Angles_From_Z1(wave, z1, chi, phi, a[0], a[1], a[2], status);
        Put("angles", a, 3);
        Put_I("status", status);
    } else if (cmd == "nbub") {
        // nbub wave ub(9) h(3) side [off x y z] [nusign n]
        float wave = 0;
        in >> wave;
        const Sxtal_Mat3 ub = Read_Mat(in);
        const Sxtal_Vec3 h = Read_Vec(in);
        int32_t side = 0;
        in >> side;
        std::optional<Sxtal_Vec3> off;
        std::optional<int32_t> nu_sign;
        std::string word;
        while (in >> word) {
            if (word == "off") off = Read_Vec(in);
            else if (word == "nusign") {
                int32_t n = 0;
                in >> n;
                nu_sign = n;
            }
        }
        std::array<float, 4> a{7, 7, 7, 7};
        int32_t status = 9;
        Normal_Beam_Angles_From_UB(wave, ub, h, side, a, status, off ? &*off : nullptr, nu_sign);
        Put("angles", a.data(), 4);
        Put_I("status", status);
        Put_I("side", side);
    } else if (cmd == "normv") {
        Sxtal_Vec3 v = Read_Vec(in);
        int32_t status = 9;
        Normalize_Vector_Checked(v, status);
        Put_Vec("v", v);
        Put_I("status", status);
    } else if (cmd == "rotm") {
        float a = 0;
        in >> a;
        Sxtal_Mat3 m;
        Phi_Rotation_Matrix(a, m);
        Put_Mat("phi", m);
        X_Rotation_Matrix(a, m);
        Put_Mat("x", m);
        Chi_Rotation_Matrix(a, m);
        Put_Mat("chi", m);
    } else if (cmd == "psiang") {
        const Sxtal_Vec3 h = Read_Vec(in), z1 = Read_Vec(in);
        float psi = 0;
        in >> psi;
        const Sxtal_Mat3 ub = Read_Mat(in);
        float a[3] = {};
        for (float& x : a) in >> x;
        int32_t status = 9;
        Angles_From_Psi(h, z1, psi, ub, a[0], a[1], a[2], status);
        Put("angles", a, 3);
        Put_I("status", status);
    } else if (cmd == "angpsi") {
        const Sxtal_Vec3 h = Read_Vec(in), z1 = Read_Vec(in);
        float a[3] = {};
        for (float& x : a) in >> x;
        const Sxtal_Mat3 ub = Read_Mat(in);
        float psi = 7;
        int32_t status = 9;
        Psi_From_Angles(h, z1, a[0], a[1], a[2], ub, psi, status);
        Put_F("psi", psi);
        Put_I("status", status);
    } else if (cmd == "horiz") {
        float wave = 0;
        in >> wave;
        const Sxtal_Vec3 z1 = Read_Vec(in);
        const Sxtal_Mat3 ub = Read_Mat(in);
        Sxtal_Vec3 uvw = Read_Vec(in);
        float a[6] = {7, 7, 7, 7, 7, 7};
        int32_t status = 9;
        Angles_With_Horizontal_Direction(wave, z1, ub, uvw, a[0], a[1], a[2], a[3], a[4], a[5], status);
        Put("angles", a, 6);
        Put_I("status", status);
        Put_Vec("uvw", uvw);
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
