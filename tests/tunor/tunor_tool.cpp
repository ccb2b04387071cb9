// Drives pieces of Tunor's crystal model and the setting angles for the
// Python comparisons. One command a line, one answer line each:
//   angles <U, 9 values row by row>        phix phiy phiz (degrees)
//   rebuild <phix phiy phiz> <cell 6>      UB (9 values row by row) = Rz Ry Rx B
//   bmat <cell 6>                          B of Get_B_Matrix_BL (9 values)
//   nb <wave> <sign> <UB 9> <q 3>          gamma omega nu status
//   nb4c <wave> <sign> <chi> <phi> <UB 9> <q 3>   the same for X(chi) Phi(phi) UB
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "geometry/vtlo_sxtal_geom.h"
#include "programs/tunor/tunor_crystal.h"
#include "reflections/vtlo_metrics.h"

using namespace vtlo;

namespace {

Mat3 Read_Mat(std::istream& in) {
    Mat3 m{};
    for (auto& row : m)
        for (float& v : row) in >> v;
    return m;
}

void Print(const Mat3& m) {
    for (const auto& row : m)
        for (float v : row) std::printf("%.9g ", v);
    std::printf("\n");
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "angles") {
            const Vec3 a = Get_Orienting_Angles(Read_Mat(in));
            std::printf("%.9g %.9g %.9g\n", a[0] * 57.29577951308232, a[1] * 57.29577951308232,
                        a[2] * 57.29577951308232);
        } else if (cmd == "rebuild" || cmd == "bmat") {
            float px = 0, py = 0, pz = 0;
            if (cmd == "rebuild") in >> px >> py >> pz;
            Vec3 l, a;
            in >> l[0] >> l[1] >> l[2] >> a[0] >> a[1] >> a[2];
            CELL_G_TYPE cell;
            SET_CRYSTAL_CELL(l, a, cell);
            const Mat3 b = Get_B_Matrix_BL(cell);
            if (cmd == "bmat") {
                Print(b);
            } else {
                const Mat3 u = Mat_Mul(Rotation_Z(pz, "d"), Mat_Mul(Rotation_Y(py, "d"), Rotation_X(px, "d")));
                Print(Mat_Mul(u, b));
            }
        } else if (cmd == "nb" || cmd == "nb4c") {
            float wave, chi = 0, phi = 0;
            int32_t sign;
            in >> wave >> sign;
            if (cmd == "nb4c") in >> chi >> phi;
            Mat3 ub = Read_Mat(in);
            if (cmd == "nb4c") ub = Mat_Mul(Chi_Mat(chi), Mat_Mul(Phi_Mat(phi), ub));
            Vec3 q;
            in >> q[0] >> q[1] >> q[2];
            float ang[4];
            int32_t status = 0;
            Normal_Beam_Angles(wave, ub, q, sign, Vec_View<float>(ang, 4), status);
            std::printf("%.9g %.9g %.9g %d\n", ang[0], ang[1], ang[2], status);
        } else if (!cmd.empty()) {
            std::printf("unknown\n");
        }
        std::fflush(stdout);
    }
    return 0;
}
