// Reads one command per line from standard input and prints one answer line
// "<error flag>|<trimmed 3D message>|<values>", for the comparisons with
// numpy and the crystallographic sweeps. Matrices are read and written row by
// row; floats print with 9 significant digits, doubles with 17.
//
//   jacobi a(9)                                -> e(3) v(9)
//   sist1x2 w(2) t / sist1x3 w(3) t            -> offset slope link
//   sist2x2 a(4) t(2) / sist2x3 a(6) t(2)      -> offset slope link
//   sist3x3 a(9) t(3)                          -> offset slope link
//   sph_r|sph_d x y z [mode]                   -> r theta phi
//   cart_sph_r|cart_sph_d r theta phi [mode]   -> x y z
//   cyl_r|cyl_d x y z [mode]                   -> rho phi z
//   cart_cyl_r|cart_cyl_d rho phi z [mode]     -> x y z
//   centroid n p(3n)                           -> centre(3) barycentre(3)
//   plane n p(3n) s(3n) [type g(9)]            -> plane(4) sigmas(4)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/foundation/vtlo_vector_math.h"
#include "legacy/runtime/vtlo_colmajor.h"

using namespace vtlo_legacy;

namespace {

template <class T>
std::vector<T> Read(std::istream& in, int n) {
    std::vector<T> v(static_cast<std::size_t>(n > 0 ? n : 0));
    for (auto& x : v) {
        double y = 0;
        in >> y;
        x = static_cast<T>(y);
    }
    return v;
}

template <class T>
vtlo::Col_Matrix<T> Read_Rows(std::istream& in, int nr, int nc) {
    vtlo::Col_Matrix<T> m(nr, nc);
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
            double y = 0;
            in >> y;
            m(i, j) = static_cast<T>(y);
        }
    return m;
}

std::string out;
void Put(float x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.9g", static_cast<double>(x));
    out += b;
}
void Put(double x) {
    char b[40];
    std::snprintf(b, sizeof b, " %.17g", x);
    out += b;
}
void Put(int32_t x) { out += " " + std::to_string(x); }
template <class C>
void Put_All(const C& c) {
    for (const auto& x : c) Put(x);
}

template <class O, class L>
void Put_Solution(const O& offset, const O& slope, const L& link) {
    Put_All(offset);
    Put_All(slope);
    Put_All(link);
}

template <class T>
void Spherical(std::istream& in, bool to_spherical, bool cylinder) {
    T a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    std::string mode;
    in >> mode;
    if (to_spherical) {
        const Legacy_Vec3<T> xyz{a, b, c};
        T p = 0, q = 0, r = 0;
        if (cylinder) {
            if constexpr (sizeof(T) == 4) Legacy_Cylinder_Coord(xyz, p, q, r, mode);
            else Legacy_Cylinder_Coord_D(xyz, p, q, r, mode);
        } else {
            if constexpr (sizeof(T) == 4) Legacy_Spherical_Coord(xyz, p, q, r, mode);
            else Legacy_Spherical_Coord_D(xyz, p, q, r, mode);
        }
        Put(p), Put(q), Put(r);
    } else {
        Legacy_Vec3<T> xyz{};
        if (cylinder) {
            if constexpr (sizeof(T) == 4) Legacy_Cart_From_Cylinder(a, b, c, xyz, mode);
            else Legacy_Cart_From_Cylinder_D(a, b, c, xyz, mode);
        } else {
            if constexpr (sizeof(T) == 4) Legacy_Cart_From_Spherical(a, b, c, xyz, mode);
            else Legacy_Cart_From_Spherical_D(a, b, c, xyz, mode);
        }
        Put_All(xyz);
    }
}

void Command(const std::string& cmd, std::istream& in) {
    if (cmd == "jacobi") {
        auto a = Read_Rows<float>(in, 3, 3);
        Legacy_Vec3<float> e{};
        vtlo::Col_Mat3<float> v;
        Legacy_Diagonalize_3x3(a, e, v);
        Put_All(e);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) Put(v(i, j));
    } else if (cmd == "sist1x2") {
        auto w = Read<int32_t>(in, 2);
        auto t = Read<float>(in, 1);
        std::array<float, 2> o, s;
        std::array<int32_t, 2> l;
        Legacy_Solve_System_1x2({w[0], w[1]}, t[0], o, s, l);
        Put_Solution(o, s, l);
    } else if (cmd == "sist1x3") {
        auto w = Read<int32_t>(in, 3);
        auto t = Read<float>(in, 1);
        Legacy_Vec3<float> o, s;
        Legacy_Vec3<int32_t> l;
        Legacy_Solve_System_1x3({w[0], w[1], w[2]}, t[0], o, s, l);
        Put_Solution(o, s, l);
    } else if (cmd == "sist2x2") {
        auto a = Read_Rows<int32_t>(in, 2, 2);
        auto t = Read<float>(in, 2);
        std::array<float, 2> o, s;
        std::array<int32_t, 2> l;
        Legacy_Solve_System_2x2(a, {t[0], t[1]}, o, s, l);
        Put_Solution(o, s, l);
    } else if (cmd == "sist2x3") {
        auto a = Read_Rows<int32_t>(in, 2, 3);
        auto t = Read<float>(in, 2);
        Legacy_Vec3<float> o, s;
        Legacy_Vec3<int32_t> l;
        Legacy_Solve_System_2x3(a, {t[0], t[1]}, o, s, l);
        Put_Solution(o, s, l);
    } else if (cmd == "sist3x3") {
        auto a = Read_Rows<int32_t>(in, 3, 3);
        auto t = Read<float>(in, 3);
        Legacy_Vec3<float> o, s;
        Legacy_Vec3<int32_t> l;
        Legacy_Solve_System_3x3(a, {t[0], t[1], t[2]}, o, s, l);
        Put_Solution(o, s, l);
    } else if (cmd == "sph_r" || cmd == "cyl_r" || cmd == "cart_sph_r" || cmd == "cart_cyl_r") {
        Spherical<float>(in, cmd[0] != 'c' || cmd[1] == 'y', cmd.find("cyl") != std::string::npos);
    } else if (cmd == "sph_d" || cmd == "cyl_d" || cmd == "cart_sph_d" || cmd == "cart_cyl_d") {
        Spherical<double>(in, cmd[0] != 'c' || cmd[1] == 'y', cmd.find("cyl") != std::string::npos);
    } else if (cmd == "centroid") {
        int n = 0;
        in >> n;
        auto p = Read<float>(in, 3 * n);  // point by point: the columns of a 3 x n array
        Legacy_Vec3<float> c{}, b{};
        Legacy_Centroid_Point(n, vtlo::Mat_View<const float>(p.data(), 3, n, 1, 3), c, b);
        Put_All(c);
        Put_All(b);
    } else if (cmd == "plane") {
        int n = 0;
        in >> n;
        auto p = Read_Rows<float>(in, n, 3);
        auto s = Read_Rows<float>(in, n, 3);
        std::string type;
        in >> type;
        std::array<float, 4> plane{}, sig{};
        if (type.empty()) {
            Get_Plane_From_Points(n, p, s, plane, &sig);
        } else {
            auto g = Read_Rows<float>(in, 3, 3);
            Get_Plane_From_Points(n, p, s, plane, &sig, type, vtlo::Mat_View<const float>(g));
        }
        Put_All(plane);
        Put_All(sig);
    } else {
        std::cerr << "unknown command " << cmd << "\n";
        std::exit(2);
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        out.clear();
        Command(cmd, in);
        std::printf("%d|%s|%s\n", Legacy_3D_Error ? 1 : 0, std::string(Legacy_3D_Message.Trimmed()).c_str(),
                    out.c_str());
    }
    return 0;
}
