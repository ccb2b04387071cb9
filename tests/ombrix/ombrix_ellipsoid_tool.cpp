// Test driver of the peak ellipsoid for the Python tests.
//   ombrix_ellipsoid_tool < cells
// Standard input: the scan step, then the peak cells "z x f" (1..40, 1..40,
// 1..40; background 1, peak cells 100, test box 40 x 40 x 40 around 20 20 20).
// Prints the report of find_ellipsoid, then a line "E" with the nine entries
// of the ellipsoid tensor row by row and a line "H" with its half-widths.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "programs/ombrix/ombrix_boxes.h"
#include "programs/ombrix/ombrix_ellipsoid.h"
#include "runtime/vtlo_format.h"

using namespace vtlo;

int main() {
    float step = 0.01f;
    if (!(std::cin >> step)) return 2;
    NEXUS_TYPE scan;
    INITIALIZE_NEXUS(scan, {40, 40, 40});
    scan.scan_step = step;
    for (std::size_t k = 0; k < scan.counts.size(); ++k) scan.counts.data()[k] = 1;
    for (int z, x, f; std::cin >> z >> x >> f;) {
        if (z < 1 || z > 40 || x < 1 || x > 40 || f < 1 || f > 40) return 2;
        scan.counts(z, x, f) = 100;
    }
    OMBRIX_VTL_TYPE vtl;
    vtl.Zmin = 1, vtl.Zmax = 40, vtl.Xmin = 1, vtl.Xmax = 40, vtl.Nsigma = 5.0f;
    OMBRIX_REFLIST list(1);
    TYPE_OMBRIX_REFLECTION& r = list[0];
    r.pred_centre = {20, 20, 20};
    r.test_bg_pixel = 1.0f;
    std::string code;
    set_box(vtl, 40, {40, 40, 40}, {20, 20, 20}, r.tst_box, code);
    allocate_scan_arrays(40, 40, 40, 1);
    build_mask(50.0f, 9.0f, list, 1, r.tst_box);
    std::ostringstream out;
    find_ellipsoid(out, scan, vtl, r);
    std::cout << out.str();
    std::cout << "E";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) std::cout << ' ' << Fmt("(ES16.8)", r.ell_tensor[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
    const auto h = ellipsoid_half_widths({r.ell_tensor[0], r.ell_tensor[1], r.ell_tensor[2]});
    std::cout << "\nH " << Fmt("(3ES16.8)", h) << '\n';
    return 0;
}
