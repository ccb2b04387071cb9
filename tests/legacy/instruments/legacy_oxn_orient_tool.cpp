// Drives the older orientation setter and the oriented frame for the Python
// comparisons. Standard input, one request a line:
//   orient w u11 u12 ... u33 [s11 ... s33]   (rows first) -> ub and ubinv, rows first
//   frame nh nv c(1..nh*nv) alphas(1..nv, 1..nh) rows first -> image(h, v), h fastest
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/instruments/vtlo_legacy_oxn_instrm_data.h"

using namespace vtlo_legacy;

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "orient") {
            float w;
            in >> w;
            std::vector<float> v;
            float x;
            while (in >> x) v.push_back(x);
            auto mat = [&](std::size_t at) {
                vtlo::Col_Mat3<float> m;
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) m(i, j) = v[at + std::size_t((i - 1) * 3 + j - 1)];
                return m;
            };
            if (v.size() == 18)
                Legacy_Set_Current_Orient(w, mat(0), mat(9));
            else
                Legacy_Set_Current_Orient(w, mat(0));
            for (const auto* m : {&Current_Orient.ub, &Current_Orient.ubinv})
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) std::printf("%.9g ", double((*m)(i, j)));
            std::printf("\n");
        } else if (what == "frame") {
            int nh, nv;
            in >> nh >> nv;
            SXTAL_NUMOR_TYPE n;
            n.npixels = nh * nv;
            n.nframes = 1;
            n.counts = vtlo::Col_Matrix<float>(nh * nv, 1);
            for (int k = 1; k <= nh * nv; ++k) in >> n.counts(k, 1);
            Current_Instrm.horiz_pixels = nh;
            Current_Instrm.vert_pixels = nv;
            Current_Instrm.alphas = vtlo::Col_Matrix<float>(nv, nh);
            for (int v = 1; v <= nv; ++v)
                for (int h = 1; h <= nh; ++h) in >> Current_Instrm.alphas(v, h);
            vtlo::Col_Matrix<float> img(nh, nv);
            Instrm_Error = false;
            Legacy_Get_Oriented_Frame(1, 1, n, img, true);
            for (int v = 1; v <= nv; ++v)
                for (int h = 1; h <= nh; ++h) std::printf("%.9g ", double(img(h, v)));
            std::printf("%s\n", Instrm_Error ? "error" : "");
        }
    }
    return 0;
}
