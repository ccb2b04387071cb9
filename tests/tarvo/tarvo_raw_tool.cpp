// Writes raw single-crystal numors for the Tarvo process tests through the
// tests' numor writer. Standard input, whitespace-separated, per numor:
//   path code numor nframes npixels nangles manip calc_type
//   the 50 header reals (indices, angles, UB by rows, wavelength, ... as the
//   header block holds them)
//   per frame: 3 + nangles reals (time x 1000, monitor, total, angles) and
//   npixels counts
// Prints "ok <path>" per numor written; exits 1 on a read or write failure.
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/numor_writer.h"

int main() {
    std::string path, code;
    long long numor = 0;
    int nframes = 0, npixels = 0, nangles = 0, manip = 0, calc_type = 0;
    while (std::cin >> path >> code >> numor >> nframes >> npixels >> nangles >> manip >> calc_type) {
        if (nframes < 0 || nframes > 1000 || npixels < 0 || npixels > (1 << 22) || nangles < 0 || nangles > 10) {
            std::cerr << "bad sizes for " << path << '\n';
            return 1;
        }
        numor_test::Sxtal_Numor_Spec s;
        s.code = code + " ";
        s.numor = numor;
        s.nframes = nframes;
        s.npixels = npixels;
        s.nangles = nangles;
        s.manip = manip;
        s.calc_type = calc_type;
        s.header_f.assign(50, 0.0);
        for (double& v : s.header_f) std::cin >> v;
        for (int f = 0; f < nframes; ++f) {
            std::vector<double> fv(std::size_t(3 + nangles));
            for (double& v : fv) std::cin >> v;
            std::vector<long long> c(static_cast<std::size_t>(npixels));
            for (long long& v : c) std::cin >> v;
            s.frame_f.push_back(fv);
            s.frame_counts.push_back(c);
        }
        if (!std::cin) {
            std::cerr << "incomplete description of " << path << '\n';
            return 1;
        }
        if (!numor_test::make_sxtal_numor(s).write(path)) {
            std::cerr << "cannot write " << path << '\n';
            return 1;
        }
        std::cout << "ok " << path << '\n';
    }
    return 0;
}
