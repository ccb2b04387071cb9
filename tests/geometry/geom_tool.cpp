// Test tool of the geometry checks: reads one command per line on standard
// input ("name numbers...") and prints the results of the routine as one
// line of numbers (ierr last where the routine reports one).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "geometry/vtlo_sxtal_geom.h"

using namespace vtlo;

namespace {

void Put(std::ostream& o, std::initializer_list<double> v) {
    char buf[40];
    bool first = true;
    for (double x : v) {
        std::snprintf(buf, sizeof buf, "%.9g", x);
        o << (first ? "" : " ") << buf;
        first = false;
    }
    o << "\n";
}
Vec3 V(const std::vector<double>& a, size_t i) { return Vec3{float(a[i]), float(a[i + 1]), float(a[i + 2])}; }
Mat3 M(const std::vector<double>& a, size_t i) {
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = float(a[i + 3 * r + c]);
    return m;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string name;
        if (!(in >> name)) continue;
        std::vector<double> a;
        for (double x; in >> x;) a.push_back(x);
        auto f = [&](size_t i) { return float(a.at(i)); };
        std::ostream& o = std::cout;
        Clear_Error();
        if (name == "ganu") {
            // px pz ga_D nu_D ipsd nx nz pw ph dist ox oy oz origin
            float ga = 0, nu = 0;
            ganu_from_xz(f(0), f(1), f(2), f(3), int32_t(a.at(4)), {int32_t(a.at(5)), int32_t(a.at(6))},
                         {f(7), f(8)}, f(9), {f(10), f(11), f(12)}, int32_t(a.at(13)), ga, nu);
            Put(o, {ga, nu, double(Lib_Error.ierr)});
        } else if (name == "z1frmd") {
            const Vec3 r = z1frmd(f(0), f(1), f(2), f(3), f(4), f(5));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z1frnb") {
            const Vec3 r = z1frnb(f(0), f(1), f(2), f(3));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z1_from_gamma_fourc") {
            const Vec3 r = z1_from_gamma_fourc(f(0), f(1), f(2), f(3), f(4));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z1_from_fourc") {
            const Vec3 r = z1_from_fourc(f(0), f(1), f(2), f(3), f(4));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z4_from_ganu") {
            const Vec3 r = z4_from_ganu(f(0), f(1), f(2));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z4_from_z1") {
            const Vec3 r = z4_from_z1(V(a, 0), f(3), f(4), f(5));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "z1_from_z4") {
            const Vec3 r = z1_from_z4(V(a, 0), f(3), f(4), f(5));
            Put(o, {r[0], r[1], r[2]});
        } else if (name == "bisecting") {  // wave z1
            float tth, om, ch, ph;
            Bisecting_Setting(f(0), V(a, 1), tth, om, ch, ph);
            Put(o, {tth, om, ch, ph, double(Lib_Error.ierr)});
        } else if (name == "fixdnu") {  // wave z1 nu -> ch ph ga om
            float ch, ph, ga, om;
            fixdnu(f(0), V(a, 1), f(4), ch, ph, ga, om);
            Put(o, {ch, ph, ga, om, double(Lib_Error.ierr)});
        } else if (name == "nb_setting") {  // wave z1 -> ga om nu
            float ga, om, nu;
            NB_Setting_From_Z1(f(0), V(a, 1), ga, om, nu);
            Put(o, {ga, om, nu, double(Lib_Error.ierr)});
        } else if (name == "chi_phi_setting") {  // wave z1 ch ph -> ga om nu
            float ga, om, nu;
            Setting_At_Chi_Phi(f(0), V(a, 1), f(4), f(5), ga, om, nu);
            Put(o, {ga, om, nu, double(Lib_Error.ierr)});
        } else if (name == "calang") {  // igeom wave ub(9) hkl(3) -> tth om ch ph
            Current_Instrm.ang_limits[0] = {0.0f, 180.0f};
            Current_Instrm.ang_limits[2] = {-400.0f, 400.0f};
            const Mat3 ub = M(a, 2);
            float tth, om, ch, ph;
            calang(V(a, 11), tth, om, ch, ph, f(1), &ub, int32_t(a[0]));
            Put(o, {tth, om, ch, ph, double(Lib_Error.ierr)});
        } else if (name == "nba") {  // wave ub(9) hkl(3) sgn ox oy oz vsign
            const std::array<float, 3> off{f(14), f(15), f(16)};
            int32_t sgn = int32_t(a[13]), status = -1;
            float ang[4];
            Normal_Beam_Angles(f(0), M(a, 1), V(a, 10), sgn, Vec_View<float>(ang, 4), status, &off, int32_t(a[17]));
            Put(o, {ang[0], ang[1], ang[2], ang[3], double(status), double(sgn)});
        } else if (name == "psd") {
            // ipsd dist nx nz cg ag ox oy oz nbin mode gaD nuD px pz ga nu origin
            DIFFRACTOMETER_TYPE d;
            d.ipsd = int32_t(a[0]);
            d.dist = f(1);
            d.nx = int32_t(a[2]);
            d.nz = int32_t(a[3]);
            d.cathode_gap = f(4);
            d.anode_gap = f(5);
            d.det_offsets = {f(6), f(7), f(8)};
            float px = f(13), pz = f(14), ga = f(15), nu = f(16), x = 0, z = 0;
            PSD_Convert(d, int32_t(a[9]), int32_t(a[10]), f(11), f(12), px, pz, x, z, ga, nu, false, int32_t(a[17]));
            Put(o, {px, pz, x, z, ga, nu, double(Lib_Error.ierr)});
        } else if (name == "psd_stored") {
            // ipsd dist nh nv cg ag ox oy oz mode gaD ga nu px pz -> px pz x z ga nu ierr
            Set_PSD_Parameters(f(1), f(4), f(5), int32_t(a[2]), int32_t(a[3]), int32_t(a[0]));
            Stored_PSD.det_offsets = {f(6), f(7), f(8)};
            float ga = f(11), nu = f(12), px = f(13), pz = f(14), x = 0, z = 0;
            PSD_Convert_Stored(int32_t(a[9]), f(10), ga, nu, x, z, px, pz);
            Put(o, {px, pz, x, z, ga, nu, double(Lib_Error.ierr)});
        } else if (name == "b_matrix") {  // cell(6)
            CELL_G_TYPE cell;
            SET_CRYSTAL_CELL(Vec3{f(0), f(1), f(2)}, Vec3{f(3), f(4), f(5)}, cell);
            const Mat3 b = Get_B_Matrix_BL(cell);
            Put(o, {b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]});
        } else if (name == "write_ub") {  // ub(9) -> dcel rcel ierr
            std::array<float, 6> d{}, r{};
            Write_UB_Info(M(a, 0), nullptr, &d, &r);
            Put(o, {d[0], d[1], d[2], d[3], d[4], d[5], r[0], r[1], r[2], r[3], r[4], r[5], double(Lib_Error.ierr)});
        } else if (name == "dspacing_cell") {  // wave hkl(3) cell(6)
            float ds, th;
            Dspacing_From_Cell(f(0), V(a, 1), {f(4), f(5), f(6), f(7), f(8), f(9)}, ds, th);
            Put(o, {ds, th, double(Lib_Error.ierr)});
        } else if (name == "dspacing_theta") {  // wave z1
            float ds, th;
            Get_dspacing_theta(f(0), V(a, 1), ds, th);
            Put(o, {ds, th, double(Lib_Error.ierr)});
        } else {
            std::cerr << "unknown command " << name << "\n";
            return 2;
        }
    }
    return 0;
}
