// Drives Ortel's matrix and angle routines for the Python tests: one command
// a line on standard input, one line of results (%.9g) on standard output.
//   geom G | lam L | ub u11 .. u33 (row by row) | zeros z1..z5 | wz w1..w5
//   det X0 Z0 DS0 IPSD IORD AnodeCentre | cell a b c al be ga
//   recip                      -> volume a* b* c* al* be* ga* B(9)
//   fc h k l sign mode o1..o4  -> status 2th om chi phi psi
//   nb h k l sign flag         -> status sign gamma omega nu theta
//   nb2fc gamma omega nu       -> 2th th chi phi (radians)
//   area h k l s1 s2 s3 sign   -> status sign x y z gamma omega nu theta
//   pos4c s1 s2 s3 ga om nu    -> x y z      ang4c x y z gamma0 -> ga om nu th
//   posnb s1 s2 ga om nu       -> x y z      angnb x y z g0 n0  -> ga om nu th
//   setub h1 h2 u1 u2          -> U(9) UB(9)  (B from the current cell)
//   rot u1 u2 a1 a2 a3         -> u1 u2
//   solve n A(by rows) b       -> ok det inverse(by rows) x   (ok 0: singular)
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/ortel/ortel_geometry.h"
#include "programs/ortel/ortel_refine.h"

using namespace vtlo;

namespace {

void Print(const std::vector<double>& v) {
    for (std::size_t i = 0; i < v.size(); ++i) std::printf(i ? " %.9g" : "%.9g", v[i]);
    std::printf("\n");
}

}  // namespace

int main() {
    Ortel_Job s;
    s.job.Wavelength = 1.0f;
    s.job.GeometryCode = 3;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        if (!(in >> cmd)) continue;
        std::vector<float> a;
        float x;
        while (in >> x) a.push_back(x);
        auto need = [&](std::size_t n) {
            if (a.size() < n) {
                std::printf("error: %s needs %zu values\n", cmd.c_str(), n);
                return false;
            }
            return true;
        };
        if (cmd == "geom" && need(1)) {
            s.job.GeometryCode = static_cast<int32_t>(a[0]);
            std::printf("ok\n");
        } else if (cmd == "lam" && need(1)) {
            s.job.Wavelength = a[0];
            std::printf("ok\n");
        } else if (cmd == "ub" && need(9)) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) s.ori.UB[i][j] = a[static_cast<std::size_t>(3 * i + j)];
            std::printf("ok\n");
        } else if (cmd == "zeros" && need(5)) {
            for (int i = 0; i < 5; ++i) s.job.ZeroOffsets[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            std::printf("ok\n");
        } else if (cmd == "wz" && need(5)) {
            for (int i = 0; i < 5; ++i) s.det.WorkingZeros[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            std::printf("ok\n");
        } else if (cmd == "det" && need(6)) {
            s.det.X0 = a[0];
            s.det.Z0 = a[1];
            s.det.DS0 = a[2];
            s.det.IPSD = static_cast<int32_t>(a[3]);
            s.det.IORD = static_cast<int32_t>(a[4]);
            s.det.AnodeCentre = a[5];
            std::printf("ok\n");
        } else if (cmd == "cell" && need(6)) {
            for (int i = 0; i < 6; ++i) s.job.Cell[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            Set_Reciprocal_Cell(s);
            Set_B_Matrix(s, s.ori.BMatrix);
            std::printf("ok\n");
        } else if (cmd == "recip") {
            std::vector<double> r = {s.ori.CellVolume};
            for (float v : s.ori.ReciprocalCell) r.push_back(v);
            for (auto& row : s.ori.BMatrix)
                for (float v : row) r.push_back(v);
            for (float v : s.ori.ReciprocalTrig) r.push_back(v);
            Print(r);
        } else if (cmd == "fc" && need(9)) {
            std::array<float, 4> obs = {a[5], a[6], a[7], a[8]}, set = {0, 0, 0, 0};
            float psi = 0;
            int32_t ms = static_cast<int32_t>(a[4]);
            Four_Circle_Setting(s, {a[0], a[1], a[2]}, static_cast<int32_t>(a[3]), obs, set, psi, ms);
            Print({double(ms), set[0], set[1], set[2], set[3], psi});
        } else if (cmd == "nb" && need(5)) {
            int32_t sg = static_cast<int32_t>(a[3]), fl = static_cast<int32_t>(a[4]);
            float g, o, n, t;
            Normal_Beam_Setting(s, {a[0], a[1], a[2]}, sg, g, o, n, t, fl);
            Print({double(fl), double(sg), g, o, n, t});
        } else if (cmd == "nb2fc" && need(3)) {
            float tt, th, ch, ph, g = a[0], o = a[1], n = a[2];
            NB_To_Four_Circle(tt, th, ch, ph, g, o, n, false);
            Print({tt, th, ch, ph});
        } else if (cmd == "area" && need(7)) {
            int32_t sg = static_cast<int32_t>(a[6]), st = 0;
            float px, py, pz, g, o, n, t;
            Area_Detector_Setting(s, {a[0], a[1], a[2]}, {a[3], a[4], a[5]}, sg, px, py, pz, g, o, n, t, st);
            Print({double(st), double(sg), px, py, pz, g, o, n, t});
        } else if (cmd == "pos4c" && need(6)) {
            float px, py, pz;
            Detector_Position_4C(s, {a[0], a[1], a[2]}, a[3], a[4], a[5], px, py, pz);
            Print({px, py, pz});
        } else if (cmd == "ang4c" && need(4)) {
            float g, o, n, t;
            Detector_Angles_4C(s, a[0], a[1], a[2], a[3], g, o, n, t);
            Print({g, o, n, t});
        } else if (cmd == "posnb" && need(5)) {
            float px, py, pz;
            Detector_Position_NB(s, {a[0], a[1], 0.0f}, a[2], a[3], a[4], px, py, pz);
            Print({px, py, pz});
        } else if (cmd == "angnb" && need(5)) {
            float g, o, n, t;
            Detector_Angles_NB(s, a[0], a[1], a[2], a[3], a[4], g, o, n, t);
            Print({g, o, n, t});
        } else if (cmd == "setub" && need(12)) {
            std::array<float, 6> h{}, u{};
            for (int i = 0; i < 6; ++i) {
                h[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
                u[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(6 + i)];
            }
            Set_UB_From_Pair(s, h, u);
            std::vector<double> r;
            for (auto& row : s.ori.UMatrix)
                for (float v : row) r.push_back(v);
            for (auto& row : s.ori.UB)
                for (float v : row) r.push_back(v);
            Print(r);
        } else if (cmd == "rot" && need(9)) {
            std::array<float, 6> u{};
            for (int i = 0; i < 6; ++i) u[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
            Rotate_Orienting_Pair(u, {a[6], a[7], a[8]});
            Print({u[0], u[1], u[2], u[3], u[4], u[5]});
        } else if (cmd == "solve" && need(1)) {
            const int32_t n = static_cast<int32_t>(a[0]);
            const int32_t lda = 16;
            if (!need(static_cast<std::size_t>(1 + n * n + n))) continue;
            std::vector<double> m(static_cast<std::size_t>(lda * (n + 1)), 0.0);
            for (int32_t i = 0; i < n; ++i) {
                for (int32_t j = 0; j < n; ++j) m[static_cast<std::size_t>(j * lda + i)] = a[static_cast<std::size_t>(1 + i * n + j)];
                m[static_cast<std::size_t>(n * lda + i)] = a[static_cast<std::size_t>(1 + n * n + i)];
            }
            double det = 0;
            bool ok = Solve_Normal_Equations(m, n, lda, det);
            std::vector<double> r = {ok ? 1.0 : 0.0, det};
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j) r.push_back(m[static_cast<std::size_t>(j * lda + i)]);
            for (int32_t i = 0; i < n; ++i) r.push_back(m[static_cast<std::size_t>(n * lda + i)]);
            Print(r);
        } else {
            std::printf("error: %s\n", cmd.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}
